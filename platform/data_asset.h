#pragma once
// Data assets: shared, read-mostly records loaded from content (tower kinds, enemy kinds,
// animation controllers). Declared with MK_TYPE like components and registered here.
#include <string>

#include "platform/reflect.h"
#include "platform/ref.h"

namespace mk {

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

template <class T>
TypeInfo& RegisterAsset() {
    bool fresh = false;
    TypeInfo& info = detail::RegisterOnce(T::StaticTypeName(), typeid(T), 0, fresh);
    if (!fresh) return info;
    info.createAsset = [] { return std::make_unique<T>(); };
    info.isInstance = [](const Object* o) { return dynamic_cast<const T*>(o) != nullptr; };
    TypeBuilder<T> b(info);
    T::Reflect(b);
    return info;
}

}  // namespace mk
