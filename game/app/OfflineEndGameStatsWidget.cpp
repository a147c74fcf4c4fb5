#include "game/app/OfflineEndGameStatsWidget.h"

#include "framework/core/FormatString.h"
#include "framework/core/PathUtils.h"
#include "framework/core/StringUtil.h"
#include "framework/core/XMLEncode.h"
#include "framework/graphics/Font.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/resources/Buffer.h"
#include "game/app/PersonalScoresWidget.h"
#include "game/app/Quor3App.h"
#include "game/board/ZarnBoard.h"
#include "game/common/Tweak.h"
#include "game/online/CustomBrowserWidget.h"
#include "game/online/FacebookWidget.h"
#include "game/online/ScoreReport.h"
#include "game/online/WebBrowserWidget.h"
#include "game/player/BoostTables.h"
#include "game/player/HighScores.h"
#include "game/player/Profile.h"
#include "game/resources/ResourceIds.h"
#include "platform/os/FileSystem.h"

#include <algorithm>

namespace Sorvan {

namespace {

std::string Joined(const std::vector<int32_t>& values, const char* separator) {
    std::string out;
    for (size_t i = 0; i < values.size(); ++i)
        out += (i ? separator : "") + std::to_string(values[i]);
    return out;
}

std::string UsedBoostKeys(const Board& board, const char* separator) {
    std::string keys;
    for (int k = 0; k < 5; ++k)
        if (board.game->boostsMask & (1 << k))
            keys += (keys.empty() ? "" : separator) + std::string(BoostKey(k));
    return keys;
}

} // namespace

std::string OfflineEndGameStatsWidget::BuildQuery(ZarnBoard& board) {
    std::string points, speed;
    AppendSliceLists(board, points, speed, true);
    const int place = gQuor3App && gQuor3App->mHighScores ? gQuor3App->mHighScores->lastPlace + 1 : 0;
    const double volume = gQuor3App ? gQuor3App->GetSfxVolume() : 0.0;
    int64_t xp = 0;
    if (gQuor3App && gQuor3App->mProfile) {
        const bool online = gQuor3App->mSocialWidget && gQuor3App->mSocialWidget->mLoggedIn;
        xp = online ? gQuor3App->mProfile->onlineLifetimePoints : gQuor3App->mProfile->offlineLifetimePoints;
    }
    return FormatString(
        "score=%d&points=%s&score_place=%d&speed_bonus=%s&multiplier_times=%s&multiplier_colors=%s"
        "&flame_gems=%d&laser_gems=%d&hyper_gems=%d&coins_earned=%d&boosts_used=%s"
        "&soundVolume=%.3f&xp=%lld000&high_score=%d",
        board.game->score, points.c_str(), place < 0 ? 0 : place, speed.c_str(),
        Joined(board.zarn->multiplierTimes, ",").c_str(), Joined(board.zarn->multiplierColors, ",").c_str(),
        board.game->gameStats[3], board.game->gameStats[4], board.game->gameStats[5],
        board.game->coinsCollected, UsedBoostKeys(board, ",").c_str(), volume,
        static_cast<long long>(xp / 1000), board.newBestScore ? 1 : 0);
}

std::string OfflineEndGameStatsWidget::BuildStatsRecord(ZarnBoard& board) {
    int speedSum = 0;
    for (int slot = 0; slot < 14; ++slot)
        speedSum += board.zarn->speedBonusBreakdown[slot];
    std::string version, variant, clientId;
    int gamesOffline = 0, balance = 0;
    if (gQuor3App) {
        version = gQuor3App->mProductVersion;
        variant = TextToString(gQuor3App->GetString("Variant", L""));
        clientId = gQuor3App->mClientId;
        balance = gQuor3App->GetCoinBalance();
        if (gQuor3App->mProfile) gamesOffline = gQuor3App->mProfile->offlineGamesStarted;
    }
    const int32_t* stat = board.game->gameStats;
    return FormatString("%s,,1,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%s,%d,%d,%d,%s,,,,%s,",
                        version.c_str(), stat[0], board.game->score, stat[2], stat[8], stat[9], stat[10],
                        stat[7], stat[6], stat[11], stat[17], board.game->multiplier, board.game->multiplier,
                        speedSum, board.game->speedLevelMax, board.zarn->pointsBreakdown[0], variant.c_str(),
                        gamesOffline, board.game->coinsCollected, balance, UsedBoostKeys(board, "|").c_str(),
                        clientId.c_str());
}

// The metrics address is the implementer's ("StatsRoot"); the value is URL-encoded, since a version or
// variant text with a space or "&" would break the address or add fields.
std::string OfflineEndGameStatsWidget::StatsCall(const std::string& record) {
    const std::string root = gQuor3App ? TextToString(gQuor3App->GetString("StatsRoot", L"")) : std::string();
    if (!FacebookWidget::IsWebAddress(root)) {
        DebugPrint("No http or https StatsRoot: the game's metrics record is not sent\r\n");
        return std::string();
    }
    return root + "/zarnBeta.pl?clientEventData=" + URLEncode("QZN" + record);
}

bool OfflineEndGameStatsWidget::FillTemplate(std::string& text, const std::string& folder,
                                             const std::string& query) {
    size_t marker = text.find('^');
    if (marker == std::string::npos) return false;
    // The markers stand in quoted attributes: a raw folder name holding a quote or "<" would end the
    // attribute and add its own markup to the page, so both values go in XML-encoded.
    const std::string escapedFolder = XMLEncodeString(folder);
    text.replace(marker, 1, escapedFolder);
    marker = text.find('^', marker + escapedFolder.size());
    if (marker == std::string::npos) return false;
    text.replace(marker, 1, XMLEncodeString(query));
    return true;
}

std::vector<std::wstring> OfflineEndGameStatsWidget::FallbackLines(const std::string& query) {
    std::vector<std::wstring> lines;
    size_t start = 0;
    while (start < query.size()) {
        size_t end = query.find('&', start);
        if (end == std::string::npos) end = query.size();
        std::string field = query.substr(start, end - start);
        const size_t equals = field.find('=');
        if (equals != std::string::npos) field = field.substr(0, equals) + ": " + field.substr(equals + 1);
        lines.push_back(StringToWString(field));
        start = end + 1;
    }
    return lines;
}

OfflineEndGameStatsWidget::OfflineEndGameStatsWidget(Board* finished) : board(finished) {
    fadeCurve.SetFixed(1.0);
    mHasAlpha = true;
    mMouseVisible = false;
    if (auto* zarn = dynamic_cast<ZarnBoard*>(board)) {
        query = BuildQuery(*zarn);
        std::string text;
        Buffer templateFile;
        if (gSorvanAppBase &&
            gSorvanAppBase->ReadBufferFromFile("offline\\endstats_template.html", &templateFile))
            text.assign(reinterpret_cast<const char*>(templateFile.GetDataPtr()),
                        static_cast<size_t>(templateFile.GetDataLen()));
        if (FillTemplate(text, GetDiskPath(GetFullPath("offline\\")), query)) {
            // Written whole under a temporary name, so a page is never seen half-written; shown only
            // once it is there.
            const std::string page = GetDiskPath(GetAppDataFolder() + "offline\\_endstats.html");
            MakeDirectories(GetAppDataFolder() + "offline\\");
            pageWritten = Platform::WriteFileAtomically(page, text.data(), text.size());
            if (pageWritten)
                ShowOfflineStatsPage();
            else
                DebugPrint("Could not write %s; the results are drawn as text\r\n", page.c_str());
        }
    }
    if (auto* zarn = dynamic_cast<ZarnBoard*>(board)) {
        const std::string call = StatsCall(BuildStatsRecord(*zarn));
        if (!call.empty() && gQuor3App) gQuor3App->QueueStatsCall(call);
    }
    personalScores = new PersonalScoresWidget();
    const Point at = IMAGE_RECORDS_PERSONAL_SCORES_BKG
                         ? GetImageLayoutPosition(IMAGE_RECORDS_PERSONAL_SCORES_BKG)
                         : Point{0, 0};
    personalScores->Move(ScaleForArtRes(at.mX) + ScaleForArtRes(TWEAK_INT(4, 10)),
                         ScaleForArtRes(at.mY) + ScaleForArtRes(TWEAK_INT(5, 75)));
    AddWidget(personalScores);
}

OfflineEndGameStatsWidget::~OfflineEndGameStatsWidget() {
    RemoveAllWidgets(true);
}

Rect OfflineEndGameStatsWidget::PageRect() {
    return Rect(ScaleForArtRes(TWEAK_INT(6, 155)), ScaleForArtRes(TWEAK_INT(7, 277)),
                ScaleForArtRes(TWEAK_INT(8, 965)), ScaleForArtRes(TWEAK_INT(9, 630)));
}

void OfflineEndGameStatsWidget::ShowOfflineStatsPage() {
    FacebookWidget* social = gQuor3App ? gQuor3App->mSocialWidget : nullptr;
    if (!social) return;
    social->ShowLocalPage(GetAppDataFolder() + "offline\\_endstats.html", PageRect());
    // The wait wheel shows until the page has loaded; the load's finish fades the page in.
    if (CustomBrowserWidget* main = social->mMainView) {
        main->mPageCurve.SetFixed(0);
        main->mWaitWheelCurve.SetFixed(1.0);
    }
}

void OfflineEndGameStatsWidget::Update() {
    Widget::Update();
    FacebookWidget* social = gQuor3App ? gQuor3App->mSocialWidget : nullptr;
    if (social && social->mPendingCommand == ".") {
        social->mPendingCommand.clear();
        if (pageWritten) ShowOfflineStatsPage();
    }
}

void OfflineEndGameStatsWidget::Draw(Graphics* g) {
    const Point bar =
        IMAGE_RECORDS_FACEBOOK_BAR ? GetImageLayoutPosition(IMAGE_RECORDS_FACEBOOK_BAR) : Point{0, 0};
    if (IMAGE_RECORDS_PERSONAL_SCORES_BKG) {
        const Point at = GetImageLayoutPosition(IMAGE_RECORDS_PERSONAL_SCORES_BKG);
        g->DrawImage(IMAGE_RECORDS_PERSONAL_SCORES_BKG, ScaleForArtRes(at.mX + TWEAK_INT(10, 5)),
                     ScaleForArtRes(at.mY + TWEAK_INT(11, -5)));
    }
    if (IMAGE_RECORDS_FACEBOOK_BAR)
        g->DrawImage(IMAGE_RECORDS_FACEBOOK_BAR, ScaleForArtRes(bar.mX),
                     ScaleForArtRes(bar.mY + TWEAK_INT(12, -5)));
    const bool named = gQuor3App && gQuor3App->mProfile && !gQuor3App->mProfile->socialName.empty();
    if (MemoryImage* tab = named ? IMAGE_RECORDS_SHOW_OFF : IMAGE_RECORDS_BONUS) {
        const Point at = GetImageLayoutPosition(tab);
        g->DrawImage(tab, ScaleForArtRes(at.mX),
                     ScaleForArtRes(at.mY + (named ? TWEAK_INT(14, -5) : TWEAK_INT(13, -5))));
    }

    // Without a web view the page cannot show: its values are drawn as text in its rectangle.
    FacebookWidget* social = gQuor3App ? gQuor3App->mSocialWidget : nullptr;
    const bool pageShown = social && social->mMainView && social->mMainView->view && pageWritten;
    if (pageShown || query.empty() || !FONT_DIALOG_TEXT) return;
    const Rect page = PageRect();
    g->SetColor(Color(0, 0, 0, 160));
    g->FillRect(page.mX, page.mY, page.mWidth, page.mHeight);
    g->SetFont(FONT_DIALOG_TEXT);
    g->SetColor(Color(255, 255, 255, 255));
    const int lineHeight = std::max(FONT_DIALOG_TEXT->GetHeight(), 1);
    const FallbackLayout& layout = LayOutFallback(page, lineHeight);
    const int columnWidth = page.mWidth / layout.columns;
    g->PushState();
    g->ClipRect(page.mX, page.mY, page.mWidth, page.mHeight);
    for (size_t i = 0; i < layout.lines.size(); ++i) {
        const int column = static_cast<int>(i) / layout.perColumn,
                  row = static_cast<int>(i) % layout.perColumn;
        g->DrawString(layout.lines[i], page.mX + lineHeight + column * columnWidth,
                      page.mY + FONT_DIALOG_TEXT->GetAscent() + lineHeight / 2 + row * lineHeight);
    }
    g->PopState();
}

const OfflineEndGameStatsWidget::FallbackLayout& OfflineEndGameStatsWidget::LayOutFallback(const Rect& page,
                                                                                           int lineHeight) {
    FallbackLayout& layout = mFallback;
    if (layout.font == FONT_DIALOG_TEXT && layout.width == page.mWidth && layout.height == page.mHeight)
        return layout;
    layout.font = FONT_DIALOG_TEXT;
    layout.width = page.mWidth;
    layout.height = page.mHeight;
    // As many lines per column as the rectangle holds, in the fewest columns that hold them all once
    // the lines wider than a column are broken; what still does not fit is cut at the rectangle.
    const std::vector<std::wstring> fields = FallbackLines(query);
    layout.perColumn = std::max((page.mHeight - lineHeight) / lineHeight, 1);
    int columns = 1;
    for (; columns <= kMostFallbackColumns; ++columns) {
        layout.lines = BreakAtCommas(fields, FONT_DIALOG_TEXT, page.mWidth / columns - 2 * lineHeight);
        if (static_cast<int>(layout.lines.size()) <= layout.perColumn * columns) break;
    }
    layout.columns = std::min(columns, kMostFallbackColumns);
    return layout;
}

std::vector<std::wstring> OfflineEndGameStatsWidget::BreakAtCommas(const std::vector<std::wstring>& lines,
                                                                   Font* font, int width) {
    std::vector<std::wstring> out;
    for (const std::wstring& line : lines) {
        std::wstring rest = line;
        while (font->StringWidth(rest) > width) {
            // The longest head that ends with a comma and fits; a continuation starts indented, past
            // its indent, so each break takes at least one character off.
            size_t cut = std::wstring::npos;
            for (size_t at = rest.find(L','); at != std::wstring::npos; at = rest.find(L',', at + 1)) {
                if (font->StringWidth(rest.substr(0, at + 1)) > width) break;
                cut = at + 1;
            }
            if (cut == std::wstring::npos || cut <= 2) break; // one value wider than the column
            out.push_back(rest.substr(0, cut));
            rest = L"  " + rest.substr(cut);
        }
        out.push_back(rest);
    }
    return out;
}

void OfflineEndGameStatsWidget::DrawAll(WidgetFlagsMod& flagsMod, Graphics* g) {
    g->SetColor(Color(255, 255, 255, static_cast<int>(fadeCurve.GetValue() * 255)));
    g->PushColorMult();
    Widget::DrawAll(flagsMod, g);
    g->PopColorMult();
}

} // namespace Sorvan
