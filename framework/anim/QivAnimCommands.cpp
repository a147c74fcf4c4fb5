#include "framework/anim/AnimEffectSource.h"
#include "framework/anim/AnimHost.h"
#include "framework/anim/PIEffect.h"
#include "framework/anim/QivAnim.h"
#include "framework/core/PathUtils.h"
#include "framework/core/Profiler.h"
#include "framework/core/StringUtil.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace Sorvan {

namespace {

// The pieces of a command parameter between commas; the first is the name.
std::vector<std::string> SplitAtCommas(const std::string& param) {
    std::vector<std::string> pieces;
    size_t start = 0;
    while (true) {
        size_t comma = param.find(',', start);
        pieces.push_back(param.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos || comma + 1 >= param.size()) break;
        start = comma + 1;
    }
    return pieces;
}

std::string WithoutSpaces(std::string text) {
    std::erase(text, ' ');
    return text;
}

bool StartsWithNoCase(const std::string& text, const char* head) {
    return strncasecmp(text.c_str(), head, std::strlen(head)) == 0;
}

double ToDouble(const std::string& text) {
    double v = 0;
    return StringToDouble(text, &v) ? v : 0.0;
}

} // namespace

void QivAnim::ProcessCommands(QAFrame& frame, QASpriteInst* instance, const QAObjectPos* pos) {
    instance->mOnNewFrame = false;
    if (frame.mObjects.size() > 0 && instance->mSprite->mFrameRate > 0) {
        // Sprites that appear run ahead by their preload frames, each one frame of this timeline.
        float step = static_cast<float>(1000.0 / GetAnimFrameTime() / instance->mSprite->mFrameRate);
        for (const QAObjectPos& p : frame.mObjects) {
            if (!p.mIsSprite || p.mPreloadFrames < 1) continue;
            QASpriteInst* child = instance->mObjects[p.mObjectNum].mChild.get();
            if (!child) continue;
            for (int i = 0; i < p.mPreloadFrames; ++i)
                AdvanceFrames(child, &p, step);
        }
    }
    // Commands are copied: a listener may change the definition while they run.
    for (size_t i = 0; i < frame.mCommands.size(); ++i) {
        QACommand command = frame.mCommands[i];
        if (mListener &&
            mListener->OnCommandForSprite(mListenerId, instance, command.mCommand, command.mParam))
            continue;
        std::string name = LowerCase(command.mCommand);
        if (name == "delay")
            RunDelayCommand(instance, command.mParam);
        else if (name == "playsample")
            RunPlaySampleCommand(command.mParam);
        else if (name == "addparticleeffect")
            RunAddParticleEffectCommand(instance, pos, command.mParam);
    }
}

void QivAnim::RunDelayCommand(QASpriteInst* instance, const std::string& param) {
    size_t comma = param.find(',');
    if (comma == std::string::npos) {
        instance->mDelay = std::atoi(TrimString(param).c_str());
        return;
    }
    int a = std::atoi(TrimString(param.substr(0, comma)).c_str());
    int b = std::atoi(TrimString(param.substr(comma + 1)).c_str());
    if (b <= a) b = a + 1;
    instance->mDelay = a + static_cast<int>(static_cast<unsigned>(Rand()) % static_cast<unsigned>(b - a));
}

void QivAnim::RunPlaySampleCommand(const std::string& param) {
    double volume = 1.0, steps = 0.0;
    int pan = 0;
    std::vector<std::string> pieces = SplitAtCommas(param);
    for (size_t i = 1; i < pieces.size(); ++i) {
        std::string piece = WithoutSpaces(pieces[i]);
        if (StartsWithNoCase(piece, "volume="))
            volume = ToDouble(piece.substr(7));
        else if (StartsWithNoCase(piece, "pan=")) {
            if (!StringToInt(piece.substr(4), &pan)) pan = 0;
        } else if (StartsWithNoCase(piece, "steps="))
            steps = ToDouble(piece.substr(6));
    }
    if (mListener) mListener->OnPlaySample(pieces[0], pan, volume, steps);
}

void QivAnim::RunAddParticleEffectCommand(QASpriteInst* instance, const QAObjectPos* pos,
                                          const std::string& param) {
    ProfilerScope profile("QivAnim::AddParticleEffect");
    QAParticleEffect record;
    record.mUpdateStamp = mUpdateCnt;
    bool once = false;
    std::vector<std::string> pieces = SplitAtCommas(param);
    for (std::string& piece : pieces)
        piece = TrimString(piece);
    record.mName = pieces[0];
    for (size_t i = 1; i < pieces.size(); ++i) {
        std::string piece = WithoutSpaces(pieces[i]);
        const char* word = piece.c_str();
        if (StartsWithNoCase(piece, "x="))
            record.mX = ToDouble(piece.substr(2));
        else if (StartsWithNoCase(piece, "y="))
            record.mY = ToDouble(piece.substr(2));
        else if (strcasecmp(word, "attachemitter") == 0)
            record.mAttachEmitter = true;
        else if (strcasecmp(word, "once") == 0)
            once = true;
        else if (strcasecmp(word, "behind") == 0)
            record.mBehind = true;
        else if (strcasecmp(word, "transform") == 0)
            record.mTransform = true;
    }
    if (once)
        for (const QAParticleEffect& other : instance->mParticleEffects)
            if (other.mName == record.mName) return;

    const std::string& name = record.mName;
    std::string dir = GetFileDir(mFileName);
    std::string pathA = GetPathFrom(name + "\\" + name, dir);
    std::string pathB = GetPathFrom("..\\" + name + "\\" + name, dir);

    PIEffect* effect = mListener ? mListener->OnLoadParticleEffect(name) : nullptr;
    if (!effect) {
        if (AnimEffectSource* source = GetAnimEffectSource()) {
            std::shared_ptr<AnimEffectResource> resource = source->GetEffectByPath(pathA + ".ppf");
            if (!resource || !resource->GetPIEffect()) resource = source->GetEffectByPath(pathB + ".ppf");
            if (!resource || !resource->GetPIEffect())
                resource = source->GetEffectById("PIEFFECT_" + UpperCase(name));
            if (resource && resource->GetPIEffect()) {
                record.mResource = resource;
                effect = resource->GetPIEffect()->Duplicate();
            }
        }
    }
    if (!effect) {
        auto loaded = std::make_unique<PIEffect>();
        if (loaded->LoadIP3(pathA + ".ppf") || loaded->LoadIP3(pathB + ".ppf") ||
            loaded->LoadIP3(pathA + ".ip3"))
            effect = loaded.release();
        else
            return;
    }
    record.mEffect.reset(effect);

    if (!mRandomSeeded) {
        mRandom.Seed(static_cast<uint32_t>(Rand()));
        mRandomSeeded = true;
    }
    const std::vector<int32_t>& seeds = effect->mRandSeeds;
    uint32_t next = mRandom.Next();
    effect->mRandom.Seed(seeds.empty() ? next : static_cast<uint32_t>(seeds[next % seeds.size()]));
    effect->mReseed = false;

    if (pos && instance->mSprite->mFrameRate > 0) {
        // The time the object was run ahead, at 100 updates a second. A damaged file's tiny rate or
        // time scale would ask for days of updates (and more than an int holds): ten minutes at most.
        constexpr int kMaxPreRoll = 100 * 60 * 10;
        float ahead = static_cast<float>(pos->mPreloadFrames) / pos->mTimeScale /
                          instance->mSprite->mFrameRate * 100.0f +
                      0.5f;
        int n = ahead < 0 ? 0 : ahead < kMaxPreRoll ? static_cast<int>(ahead) : kMaxPreRoll;
        for (int i = 0; i < n; ++i)
            effect->Update();
    }
    instance->mParticleEffects.push_back(std::move(record));
}

} // namespace Sorvan
