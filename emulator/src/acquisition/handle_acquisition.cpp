/*
 * Replaces a handle's stream at each grab while keeping what the old one still owes: its receive
 * totals and its lent buffers. Start asks the factory for a source first, so a failure there
 * leaves the previous stream and totals unchanged. Lenders and Totals then combine the current
 * stream with those earlier ones.
 */
#include "acquisition/handle_acquisition.h"

namespace kxemu {

int HandleAcquisition::Start(const KXEMU_IMAGE_SETTINGS& image, const HandleSettings& settings) {
    std::shared_ptr<FrameSource> source;
    if (sourceFactory_)
        if (int status = sourceFactory_(settings.imageNodeNum, &source)) return status;
    if (stream_) {
        // The old stream is totalled with its own resend setting, so this must come before resend_
        // is overwritten.
        earlier_ += stream_->Totals(resend_);
        if (stream_->HasLent()) lent_.push_back(stream_);
    }
    resend_ = settings.resendEnable != 0;
    stream_ = std::make_shared<Stream>(image, settings.imageNodeNum, settings.grabStrategy,
                                       settings.outputQueueSize, std::move(source));
    stream_->Start(callbacks_, handle_);
    return KXCC_OK;
}

std::vector<std::shared_ptr<Stream>> HandleAcquisition::Lenders() const {
    std::vector<std::shared_ptr<Stream>> out;
    if (stream_) out.push_back(stream_);
    out.insert(out.end(), lent_.begin(), lent_.end());
    return out;
}

ReceiveTotals HandleAcquisition::Totals() const {
    ReceiveTotals t = earlier_;
    if (stream_) t += stream_->Totals(resend_);
    return t;
}

}  // namespace kxemu
