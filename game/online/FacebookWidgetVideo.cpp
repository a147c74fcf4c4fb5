// The replay video a service page asks for: the update's start, progress, stop and upload steps, the
// page's replay text, the upload form and the desktop copy.
#include "game/online/FacebookWidget.h"

#include "framework/core/FormatString.h"
#include "framework/core/PathUtils.h"
#include "framework/core/StringUtil.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/resources/imagelib/ImageLib.h"
#include "framework/widget/Dialog.h"
#include "game/online/CustomBrowserWidget.h"
#include "game/online/OnlineHost.h"
#include "game/common/DialogIds.h"
#include "game/player/Profile.h"
#include "platform/os/FileSystem.h"
#include "platform/os/KnownFolders.h"
#include "platform/text/Base64.h"

#include <cstring>
#include <filesystem>
#include <unistd.h>

namespace Sorvan {

FacebookWidget::PageVideo::PageVideo() = default;
FacebookWidget::PageVideo::~PageVideo() = default;

void FacebookWidget::PageVideo::Discard() {
    job.reset();
    finished = false;
    file.Clear();
    shot.reset();
    age = 0;
}

namespace {

// The status line goes to dialog 9 while it is open, otherwise into the secondary page.
void ShowVideoStatus(FacebookWidget& widget, const std::string& status) {
    OnlineHost& host = GetOnlineHost();
    if (host.HasDialog(kSaveVideoDialog)) {
        if (Dialog* dialog = host.GetDialogWidget(kSaveVideoDialog)) {
            dialog->mDialogLines = StringToWString(status);
            dialog->MarkDirty();
        }
        return;
    }
    CustomBrowserWidget* view = widget.mSecondaryView;
    if (!view || !view->view) return;
    view->view->ExecuteJavascript("document.getElementById(\"status\").innerHTML = \"" + status + "\";", L"");
}

// A file name part from the player's name: a path separator or a control character becomes "_".
std::string FileNamePart(const std::wstring& name) {
    std::string part = WStringToUTF8(name);
    for (char& c : part)
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '_';
    return part;
}

// A quote or backslash in the id would end the header's quoted file name: encoded as a browser does.
std::string QuotedNamePart(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '"')
            out += "%22";
        else if (c == '\\')
            out += "%5C";
        else if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F)
            out += c;
    }
    return out;
}

// The picture as a JPEG file of quality 85 in the application-data folder, and its bytes.
bool WriteScreenshot(MemoryImage& shot, std::string& jpeg) {
    ImageLib::Image image;
    if (shot.mWidth <= 0 || shot.mHeight <= 0 || !image.Create(shot.mWidth, shot.mHeight)) return false;
    std::memcpy(image.mBits, shot.GetBits(), static_cast<size_t>(shot.mWidth) * shot.mHeight * 4);
    // The encoder writes a file: a private name first, then the picture through the atomic write.
    const std::string final = GetDiskPath(GetAppDataFolder() + "replay.jpg");
    const std::string scratch = final + FormatString(".%d.encoding", static_cast<int>(getpid()));
    const bool encoded =
        ImageLib::WriteJPEGImage(scratch, &image, 85) && Platform::ReadWholeFile(scratch, jpeg);
    Platform::RemoveFile(scratch);
    return encoded && Platform::WriteFileAtomically(final, jpeg.data(), jpeg.size());
}

} // namespace

void FacebookWidget::UpdateVideo() {
    VideoStartStep();
    VideoProgressStep();
    VideoStopStep();
    VideoUploadStep();
}

void FacebookWidget::VideoStartStep() {
    if (!mStartVideo || mVideo.job) return;
    mVideo.Discard(); // a new video replaces a kept one
    mStartVideo = false;
    mStopVideo = false;
    std::unique_ptr<PageVideoJob> job = GetOnlineHost().CreatePageVideo();
    if (!job || !job->Start(mReplayBlob, 640, 480)) {
        // Nothing renders, so nothing will finish: the page hears of the failure instead of a success (a
        // departure of kind (b)).
        DebugPrint("Video encoding not started: %s\r\n", job ? job->Error().c_str() : "no game application");
        ShowVideoStatus(*this, "Video Encoding Failed");
        return;
    }
    mVideo.job = std::move(job);
    mReplayRenderer = mVideo.job->Renderer();
}

void FacebookWidget::VideoProgressStep() {
    // A finished video's renderer goes at once; the video itself is kept for the page's upload or the
    // desktop copy (mStopVideo is not raised, which would discard it before either could run).
    if (!mVideo.job) return;
    if (!mVideo.job->Step()) {
        const bool swapped = mVideo.job->HasTheSound();
        // Finish gives the application its own sound manager back and forgets the video's voices.
        const bool made = mVideo.job->Finish(mVideo.file, mVideo.shot);
        if (!made) DebugPrint("Video encoding failed: %s\r\n", mVideo.job->Error().c_str());
        if (swapped) mLoginState = kVideoFinished;
        // A video that could not be made is not reported finished: the page would post nothing as a video.
        ShowVideoStatus(*this, made ? "Video Encoding Finished" : "Video Encoding Failed");
        // The renderer goes once the page has heard, where the stop step would delete it.
        mVideo.job.reset();
        mReplayRenderer = nullptr;
        mVideo.finished = made;
        mVideo.age = 0;
        return;
    }
    ShowVideoStatus(*this, VideoStatusText(mVideo.job->Length(), mVideo.job->UpdatesRun()));
}

std::string FacebookWidget::VideoStatusText(int length, int updatesRun) {
    const int left = length - updatesRun;
    if (left < 1) return "Video Encoding: Finishing up...";
    return FormatString("Video Encoding: %.1f%%", (1.0 - static_cast<double>(left) / length) * 99.9);
}

void FacebookWidget::VideoStopStep() {
    if (!mStopVideo && !mStartVideo) return;
    if (mVideo.job) {
        // Out of step ends the playback; the video finishes in a later update and goes here then.
        mVideo.job->Desync();
        return;
    }
    mVideo.Discard();
    mStopVideo = false;
}

void FacebookWidget::VideoUploadStep() {
    if (mVideo.finished && GetOnlineHost().HasDialog(kSaveVideoDialog)) SaveVideoToDesktop();
    if (mVideo.finished) {
        if (mVideo.age >= kKeepFinishedVideoUpdates) {
            DebugPrint("The finished video was not asked for in %d updates and is freed\r\n",
                       kKeepFinishedVideoUpdates);
            mVideo.Discard();
        } else {
            ++mVideo.age;
        }
    }
    if (mVideoFormData.empty() || mVideo.job) return; // a video still rendering keeps the form waiting
    const std::string form = TextToString(mVideoFormData);
    mVideoFormData.clear();
    if (!mVideo.finished) return;
    const std::string root = ServiceRoot();
    if (root.empty()) {
        DebugPrint("No service root: the video is not posted\r\n");
        return;
    }
    const std::string ogv = GetDiskPath(GetAppDataFolder() + "replay.ogv");
    if (!Platform::WriteFileAtomically(ogv, mVideo.file.GetDataPtr(),
                                       static_cast<size_t>(mVideo.file.GetDataLen())))
        DebugPrint("Could not write %s\r\n", ogv.c_str());
    std::string jpeg;
    const bool withShot = mVideo.shot && WriteScreenshot(*mVideo.shot, jpeg);
    if (mVideo.shot && !withShot)
        DebugPrint("Could not write replay.jpg; the video goes without its picture\r\n");
    const std::string body =
        VideoUploadBody(form, TextToString(mSocialId), mVideo.file, withShot ? &jpeg : nullptr);
    LoadURL(root + "/postvid.php", L"", "", "", body, kVideoBoundary);
    mPageFinished = false;
    mVideo.Discard();
}

bool FacebookWidget::IsVideoTransferUnderWay() const {
    if (!mVideoFormData.empty() && (mVideo.job || mVideo.finished)) return true;
    return !mPageFinished && mRequestedUrl.ends_with("/postvid.php");
}

std::string FacebookWidget::VideoUploadBody(const std::string& formParts, const std::string& socialId,
                                            const Buffer& video, const std::string* jpeg) {
    const std::string boundary = kVideoBoundary;
    const std::string id = QuotedNamePart(socialId);
    std::string body = formParts;
    body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"videofile\"; filename=\"" + id +
            ".ogv\"\r\nContent-Type: application/octet-stream\r\n\r\n";
    body.append(reinterpret_cast<const char*>(video.GetDataPtr()), static_cast<size_t>(video.GetDataLen()));
    body += "\r\n";
    if (jpeg) {
        body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"screenshot\"; filename=\"" +
                id + ".jpg\"\r\nContent-Type: application/octet-stream\r\n\r\n" + *jpeg + "\r\n";
    }
    body += "--" + boundary + "--\r\n";
    return body;
}

void FacebookWidget::SaveVideoToDesktop() {
    OnlineHost& host = GetOnlineHost();
    if (!host.HasDialog(kSaveVideoDialog) || !mVideo.finished) return;
    const std::string folder = Platform::DesktopFolder();
    Profile* profile = host.GetProfile();
    const std::string player = FileNamePart(profile ? profile->currentUser : L"");
    std::string name;
    bool saved = false;
    for (int n = 1; n < 1000; ++n) {
        name = FormatString("Quorzarn-%s-%02d.ogv", player.c_str(), n);
        std::error_code error;
        if (std::filesystem::exists(folder + "/" + name, error) || error) continue;
        saved = Platform::WriteFileAtomically(folder + "/" + name, mVideo.file.GetDataPtr(),
                                              static_cast<size_t>(mVideo.file.GetDataLen()));
        break;
    }
    if (saved)
        host.ShowDialog(kMessageDialog, L"Video File Saved",
                        L"The replay video file was saved to your desktop as:\n\n" + UTF8ToWString(name),
                        L"OK", Dialog::BUTTONS_FOOTER);
    else
        host.ShowDialog(kMessageDialog, L"File Error",
                        L"There was an error saving the replay to your desktop.", L"OK",
                        Dialog::BUTTONS_FOOTER);
    if (Dialog* dialog = host.GetGameDialog(kSaveVideoDialog))
        host.BeginCloseDialog(dialog);
    else
        host.KillDialog(kSaveVideoDialog);
}

bool FacebookWidget::DecodeBase64(const std::string& text, std::string& out) {
    std::string digits;
    digits.reserve(text.size() + 3);
    for (char c : text)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') digits += c;
    // Without padding a lone last character is no byte; the rest is padded for the strict decoder.
    if (digits.size() % 4 == 1) {
        out.clear();
        return false;
    }
    if (digits.size() % 4 != 0 && digits.back() != '=') digits.append(4 - digits.size() % 4, '=');
    return Platform::Base64Decode(digits, out);
}

bool FacebookWidget::ShowReplay(const std::wstring& text) {
    if (text.size() > kMaxReplayText) {
        DebugPrint("ShowReplay refused: %zu characters, over the bound of %zu\r\n", text.size(),
                   kMaxReplayText);
        return false;
    }
    std::string narrow;
    narrow.reserve(text.size());
    for (wchar_t c : text) {
        if (c < 0 || c > 0x7F) {
            DebugPrint("ShowReplay ignored: the text is not base64\r\n");
            return false;
        }
        narrow += static_cast<char>(c);
    }
    std::string blob;
    if (!DecodeBase64(narrow, blob)) {
        DebugPrint("ShowReplay ignored: the text is not base64\r\n");
        return false;
    }
    mReplayBlob.Clear();
    mReplayBlob.SetData(blob.data(), static_cast<int>(blob.size()));
    DebugPrint("ShowReplay: a replay of %zu bytes\r\n", blob.size());
    return true;
}

} // namespace Sorvan
