#pragma once
// Data assets: shared, read-mostly records loaded from content (tower kinds, enemy kinds,
// animation controllers). Declared with MK_TYPE like components and registered here.
#include <string>

#include "platform/ref.h"

namespace mk {

struct TypeInfo;

class DataAsset : public Object {
public:
    static const char* StaticTypeName() { return "DataAsset"; }
    virtual const TypeInfo& type() const = 0;
    // The content path the asset was loaded from ("" when made in code).
    const std::string& contentPath() const { return path_; }
    void SetContentPath(std::string p) { path_ = std::move(p); }

private:
    std::string path_;
};

}  // namespace mk
