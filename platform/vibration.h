#pragma once
// The device's vibration motor. Without one (desktop, headless) requests are only recorded.
#include <cstdint>
#include <vector>

namespace mk {

class Vibration {
public:
    virtual ~Vibration() = default;
    virtual void Vibrate(int32_t milliseconds) { requests_.push_back(milliseconds); }
    const std::vector<int32_t>& Requests() const { return requests_; }

private:
    std::vector<int32_t> requests_;
};

}  // namespace mk
