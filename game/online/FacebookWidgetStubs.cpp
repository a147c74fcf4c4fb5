// Stand-ins so the widget builds before the request, report and video work joins it; each is
// replaced there.
#include "game/online/FacebookWidget.h"

namespace Sorvan {

// Filled by the score-report work: the retry or give-up dialog of a failed report.
void FacebookWidget::ShowReportError(bool retry) {
    (void)retry;
    mLoginState = 0;
}

// Filled by the request-queue work: one step of the background requests.
void FacebookWidget::UpdateRequestQueue() {}

// Filled by the video work: the start, progress, stop and upload steps.
void FacebookWidget::UpdateReplayVideo() {
    if (!mReplayRenderer) mStopVideo = mStartVideo = false;
    if (!mReplayRenderer) mVideoFormData.clear();
}

} // namespace Sorvan
