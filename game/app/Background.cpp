#include "game/app/Background.h"

#include "framework/app/SorvanAppBase.h"
#include "framework/core/StringUtil.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/resources/manager/ResourceManager.h"
#include "game/app/Quor3App.h"

namespace Sorvan {

std::string Background::PicturePath(const std::string& path, int artRes) {
    std::string folder, name = path;
    size_t slash = path.find_last_of("\\/");
    if (slash != std::string::npos) {
        folder = path.substr(0, slash);
        name = path.substr(slash + 1);
    }
    size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.erase(dot);
    const std::string authored = "images\\1200";
    if (folder.compare(0, authored.size(), authored) == 0)
        folder = "images\\" + std::to_string(artRes) + folder.substr(authored.size());
    return folder.empty() ? name : folder + "\\" + name;
}

void Background::LoadPicture() {
    mPictureLoaded = true;
    if (!gSorvanAppBase) return;
    ResourceManager* manager = gSorvanAppBase->mResourceManager;
    bool animation = UpperCase(mPath).find(".QAN") != std::string::npos;
    if (manager) {
        // The manifest names the scene's picture by its authored path.
        std::string authored = PicturePath(mPath, 1200);
        std::string id = manager->FindIdByPath(animation ? authored : mPath);
        if (!id.empty()) {
            mPicture = manager->GetImage(id);
            if (mPicture.GetMemoryImage()) return;
        }
    }
    mPicture = gSorvanAppBase->GetSharedImage(PicturePath(mPath, GetArtRes()), "", nullptr, true);
}

void Background::Update() {
    Widget::Update();
    if (!mPictureLoaded) LoadPicture();
}

void Background::Draw(Graphics* g) {
    if (!mPictureLoaded) LoadPicture();
    MemoryImage* picture = mPicture.GetMemoryImage();
    if (picture) {
        if (picture->mHeight == mHeight)
            g->DrawImage(picture, 0, 0);
        else
            g->DrawImageStretched(picture, 0, 0, picture->mWidth * 2, picture->mHeight * 2);
        return;
    }
    g->SetColor(Color(64, 0, 0));
    g->FillRect(0, 0, mWidth * 2, mHeight);
}

MemoryImage* Background::GetFlatImage() {
    if (!mPictureLoaded) LoadPicture();
    return mPicture.GetMemoryImage();
}

} // namespace Sorvan
