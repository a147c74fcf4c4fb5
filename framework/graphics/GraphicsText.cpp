#include "framework/graphics/Font.h"
#include "framework/graphics/Graphics.h"

namespace Sorvan {

namespace {

int HexDigit(wchar_t c) {
    if (c >= L'0' && c <= L'9') return c - L'0';
    if (c >= L'A' && c <= L'F') return c - L'A' + 10;
    if (c >= L'a' && c <= L'f') return c - L'a' + 10;
    return 0;
}

} // namespace

void Graphics::DrawString(const std::wstring& text, int x, int y) {
    if (!mFont) return;
    mFont->DrawString(this, x, y, text, mFinalColor, mClipRect);
}

int Graphics::StringWidth(const std::wstring& text) {
    return mFont->StringWidth(text);
}

int Graphics::WriteString(const std::wstring& text, int x, int y, int width, int justification, bool draw,
                          int offset, int length, int oldColor) {
    if (oldColor == -1) oldColor = static_cast<int>(mFinalColor.ToInt());
    if (draw && justification == 0) {
        int measured = WriteString(text, x, y, width, -1, false, offset, length, oldColor);
        x += (width - measured) / 2;
    } else if (draw && justification == 1) {
        int measured = WriteString(text, x, y, width, -1, false, offset, length, oldColor);
        x += width - measured;
    }

    const int size = static_cast<int>(text.size());
    int end = length < 0 ? size : std::min(offset + length, size);
    std::wstring segment;
    int advance = 0;
    for (int i = std::max(offset, 0); i < end;) {
        wchar_t c = text[i];
        if (c != L'^' || !mWriteColoredString) {
            segment += c;
            ++i;
            continue;
        }
        if (i + 1 < end && text[i + 1] == L'^') {
            segment += L'^';
            i += 2;
            continue;
        }
        if (end - i < 8) break; // a code cut short ends the text
        uint32_t rgb = 0;
        if (text[i + 1] != L'o') {
            for (int k = 1; k <= 6; ++k)
                rgb = (rgb << 4) | static_cast<uint32_t>(HexDigit(text[i + k]));
        } else if (text.compare(i + 1, 6, L"oldclr") == 0) {
            rgb = static_cast<uint32_t>(oldColor);
        }
        if (draw) {
            DrawString(segment, x + advance, y);
            SetColor(Color::ColorRGBAndAlpha(static_cast<int32_t>(rgb & 0xFFFFFF), mColor.mAlpha));
        }
        advance += mFont->StringWidth(segment);
        segment.clear();
        i += 8;
    }
    if (draw) DrawString(segment, x + advance, y);
    return advance + mFont->StringWidth(segment);
}

int Graphics::DrawStringRange(const std::wstring& text, int x, int y, int width, int justification,
                              int offset, int count, int oldColor, int totalLength) {
    if (offset + count > totalLength) {
        count = totalLength - offset;
        if (count <= 0) return -1;
    }
    return WriteString(text, x, y, width, justification, true, offset, count, oldColor);
}

int Graphics::WriteWordWrapped(const std::wstring& text, const Rect& area, int lineSpacing,
                               int justification) {
    Color saved = mColor;
    uint32_t packed = mColor.ToInt();
    if ((packed & 0xFF000000u) == 0xFF000000u) packed &= 0x00FFFFFFu; // never the "current colour" marker -1
    const int oldColor = static_cast<int>(packed);

    int offsetY = mFont->GetAscent() - mFont->GetAscentPadding();
    if (lineSpacing == -1) lineSpacing = mFont->GetLineSpacing();
    const int size = static_cast<int>(text.size());
    int lineStart = 0, lineWidth = 0, lastBreak = -1;
    wchar_t previous = 0, lastExamined = 0;
    bool stopped = false;

    int i = 0;
    while (i < size) {
        wchar_t c = text[i];
        lastExamined = c;
        wchar_t measured = c;
        if (c == L'^' && mWriteColoredString && i + 1 < size) {
            if (text[i + 1] == L'^') {
                ++i;
            } else {
                i += 8;
                continue;
            }
        } else if (c == L' ') {
            lastBreak = i;
        } else if (c == L'\n') {
            lastBreak = i;
            lineWidth = area.mWidth + 1;
            ++i;
        }
        lineWidth += mFont->CharWidthKern(measured, previous);
        previous = measured;

        if (lineWidth > area.mWidth) {
            int lineY = area.mY + offsetY;
            if (lastBreak < 0) {
                if (i == lineStart) ++i;
                if (DrawStringRange(text, area.mX, lineY, area.mWidth, justification, lineStart,
                                    i - lineStart, oldColor, size) < 0) {
                    stopped = true;
                    break;
                }
                lineStart = i;
            } else {
                int destY = static_cast<int>(static_cast<float>(lineY) + mTransY);
                if (destY >= mClipRect.mY && destY < mClipRect.mY + mClipRect.mHeight + lineSpacing)
                    DrawStringRange(text, area.mX, lineY, area.mWidth, justification, lineStart,
                                    lastBreak - lineStart, oldColor, size);
                lineStart = lastBreak + 1;
                if (text[lastBreak] == L' ')
                    while (lineStart < size && text[lineStart] == L' ')
                        ++lineStart;
                i = lineStart;
            }
            offsetY += lineSpacing;
            lineWidth = 0;
            previous = 0;
            lastBreak = -1;
        } else if (c != L'\n') {
            ++i;
        }
    }

    int base = offsetY;
    if (!stopped && lineStart < size) {
        int r = DrawStringRange(text, area.mX, area.mY + offsetY, area.mWidth, justification, lineStart,
                                size - lineStart, oldColor, size);
        base = r == -1 ? offsetY : offsetY + lineSpacing;
    } else if (!stopped && size > 0 && lastExamined == L'\n') {
        offsetY += lineSpacing;
        base = offsetY;
    }
    SetColor(saved);
    return base + mFont->GetDescent() - lineSpacing;
}

int Graphics::GetWordWrappedHeight(const std::wstring& text, Graphics* fontSource, int width,
                                   int lineSpacing) {
    Graphics g;
    g.SetFont(fontSource->GetFont());
    return g.WriteWordWrapped(text, Rect(0, 0, width, 0), lineSpacing, -1);
}

} // namespace Sorvan
