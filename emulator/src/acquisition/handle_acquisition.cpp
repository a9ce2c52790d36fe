#include "acquisition/handle_acquisition.h"

namespace kxemu {

void HandleAcquisition::Start(const KXEMU_IMAGE_SETTINGS& image, const HandleSettings& settings) {
    Begin(std::make_shared<Stream>(image, settings.imageNodeNum, settings.grabStrategy,
                                   settings.outputQueueSize),
          settings);
}

void HandleAcquisition::StartFrom(std::shared_ptr<FrameSource> source, const HandleSettings& settings) {
    Begin(std::make_shared<Stream>(std::move(source), settings.imageNodeNum, settings.grabStrategy,
                                   settings.outputQueueSize),
          settings);
}

void HandleAcquisition::Begin(std::shared_ptr<Stream> stream, const HandleSettings& settings) {
    if (stream_) {
        earlier_ += stream_->Totals(resend_);
        if (stream_->HasLent()) lent_.push_back(stream_);
    }
    resend_ = settings.resendEnable != 0;
    stream_ = std::move(stream);
    stream_->Start(callbacks_, handle_);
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
