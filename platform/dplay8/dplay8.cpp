#include "platform/dplay8/dplay8.h"

#include <new>

namespace dplay8 {

const GUID CLSID_DP8SP_TCPIP = {
    {0xEB, 0xFE, 0x7B, 0xA0, 0x62, 0x8D, 0x11, 0xD2, 0x8B, 0xFE, 0x00, 0xC0, 0x4F, 0x8E, 0xF2, 0x8F}};

HRESULT Address::SetSP(const GUID& provider)
{
    provider_ = provider;
    return DPN_OK;
}

HRESULT Address::AddComponent(const std::string& name, const std::u16string& text)
{
    components_[name] = text;
    return DPN_OK;
}

HRESULT Address::AddComponent(const std::string& name, uint32_t value)
{
    components_[name] = value;
    return DPN_OK;
}

bool Address::GetComponent(const std::string& name, std::u16string& text) const
{
    const auto it = components_.find(name);
    if (it == components_.end() || !std::holds_alternative<std::u16string>(it->second)) return false;
    text = std::get<std::u16string>(it->second);
    return true;
}

bool Address::GetComponent(const std::string& name, uint32_t& value) const
{
    const auto it = components_.find(name);
    if (it == components_.end() || !std::holds_alternative<uint32_t>(it->second)) return false;
    value = std::get<uint32_t>(it->second);
    return true;
}

std::unique_ptr<Address> Factory::createAddress(HRESULT& result)
{
    std::unique_ptr<Address> address(new (std::nothrow) Address());
    result = address ? DPN_OK : E_OUTOFMEMORY;
    return address;
}

namespace {
Factory* installed = nullptr;
}

Factory* factory() { return installed; }

void setFactory(Factory* f) { installed = f; }

std::u16string widen(const std::string& text, size_t maxUnits)
{
    std::u16string out;
    for (unsigned char c : text) {
        if (out.size() >= maxUnits) break;
        out.push_back(c);
    }
    return out;
}

std::string narrow(const std::u16string& text, size_t maxBytes)
{
    std::string out;
    for (char16_t c : text) {
        if (c == 0 || out.size() >= maxBytes) break;
        out.push_back(c < 0x100 ? static_cast<char>(c) : '?');
    }
    return out;
}

}  // namespace dplay8
