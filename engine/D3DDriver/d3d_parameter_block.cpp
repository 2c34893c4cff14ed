#include "engine/D3DDriver/d3d_parameter_block.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <iterator>
#include <set>

namespace qrn {

using namespace d3d8;

namespace {

constexpr D3DDEVTYPE kDeviceTypes[] = {D3DDEVTYPE_SW, D3DDEVTYPE_HAL};
constexpr D3DFORMAT kBackBufferFormats[] = {D3DFMT_X1R5G5B5, D3DFMT_R5G6B5, D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8};
constexpr D3DFORMAT kDepthFormats[] = {D3DFMT_D16_LOCKABLE, D3DFMT_D32,   D3DFMT_D15S1,  D3DFMT_D24S8,
                                       D3DFMT_D16,          D3DFMT_D24X8, D3DFMT_D24X4S4};
// Depth formats from least to most preferred: a lower position counts as less.
constexpr std::uint32_t kDepthOrder[] = {70, 73, 80, 75, 79, 77, 71};
constexpr std::uint32_t kMultisampleTypes[] = {0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

constexpr std::uint8_t kTextVersion = 3;
constexpr std::size_t kRecordBytes = 57;
constexpr std::size_t kTextLength = 92;

int depth_position(std::uint32_t format)
{
    const auto* found = std::find(std::begin(kDepthOrder), std::end(kDepthOrder), format);
    return int(found - std::begin(kDepthOrder));
}

int multisample_position(std::uint32_t type)
{
    const auto* found = std::find(std::begin(kMultisampleTypes), std::end(kMultisampleTypes), type);
    return found == std::end(kMultisampleTypes) ? -1 : int(found - std::begin(kMultisampleTypes));
}

// The block's mode order: higher adapter, higher device type, full screen,
// higher back-buffer code, more preferred depth, higher display code, then
// smaller width, height and refresh rate come first.
bool comes_before(const ModeRecord& a, const ModeRecord& b)
{
    if (a.adapter != b.adapter) return a.adapter > b.adapter;
    if (a.device_type != b.device_type) return a.device_type > b.device_type;
    if (a.windowed != b.windowed) return a.windowed < b.windowed;
    if (a.back_buffer_format != b.back_buffer_format) return a.back_buffer_format > b.back_buffer_format;
    if (a.depth_format != b.depth_format) return depth_position(a.depth_format) < depth_position(b.depth_format);
    if (a.display_format != b.display_format) return a.display_format > b.display_format;
    if (a.width != b.width) return a.width < b.width;
    if (a.height != b.height) return a.height < b.height;
    return a.refresh_rate < b.refresh_rate;
}

template <class T>
std::int32_t index_of(const std::vector<T>& list, const T& value)
{
    const auto found = std::find(list.begin(), list.end(), value);
    return found == list.end() ? -1 : std::int32_t(found - list.begin());
}

template <class T>
void add_sorted_unique(std::vector<T>& list, const T& value)
{
    const auto at = std::lower_bound(list.begin(), list.end(), value);
    if (at == list.end() || *at != value) list.insert(at, value);
}

std::string format_text(std::uint32_t format, bool back_buffer)
{
    switch (format) {
        case D3DFMT_A8R8G8B8:
            if (back_buffer) return "True Color (32 bit with 8-bit Alpha Channel)";
            break;
        case D3DFMT_X8R8G8B8:
            return "True Color (32 bit)";
        case D3DFMT_R5G6B5:
            return "High Color (16 bit)";
        case D3DFMT_X1R5G5B5:
            return "High Color (15 bit)";
        default:
            break;
    }
    return "Format " + std::to_string(format);
}

std::string depth_text(std::uint32_t format)
{
    switch (format) {
        case D3DFMT_D16_LOCKABLE:
            return "16 bit (lockable)";
        case D3DFMT_D32:
            return "32 bit";
        case D3DFMT_D15S1:
            return "15 bit with 1 bit stencil";
        case D3DFMT_D24S8:
            return "24 bit with 8 bit stencil";
        case D3DFMT_D16:
            return "16 bit";
        case D3DFMT_D24X8:
            return "24 bit";
        case D3DFMT_D24X4S4:
            return "24 bit with 4 bit stencil";
        default:
            return "Format " + std::to_string(format);
    }
}

void put32(std::uint8_t* at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i) at[i] = std::uint8_t(value >> (8 * i));
}

std::uint32_t get32(const std::uint8_t* at)
{
    return std::uint32_t(at[0]) | std::uint32_t(at[1]) << 8 | std::uint32_t(at[2]) << 16 | std::uint32_t(at[3]) << 24;
}

std::array<std::uint8_t, 16> guid_bytes(const GUID& guid)
{
    std::array<std::uint8_t, 16> bytes{};
    put32(bytes.data(), guid.Data1);
    bytes[4] = std::uint8_t(guid.Data2);
    bytes[5] = std::uint8_t(guid.Data2 >> 8);
    bytes[6] = std::uint8_t(guid.Data3);
    bytes[7] = std::uint8_t(guid.Data3 >> 8);
    std::copy(std::begin(guid.Data4), std::end(guid.Data4), bytes.begin() + 8);
    return bytes;
}

}  // namespace

// ---- Locks --------------------------------------------------------------------

class D3DParameterBlock::NoLock final : public PropertyLock {
public:
    bool accepts(const ModeRecord&, const ModeRecord&) const override { return true; }
};

class D3DParameterBlock::AdapterLock final : public PropertyLock {
public:
    bool accepts(const ModeRecord& m, const ModeRecord& t) const override { return m.adapter == t.adapter; }
};

class D3DParameterBlock::ResolutionLock final : public PropertyLock {
public:
    bool accepts(const ModeRecord& m, const ModeRecord& t) const override
    {
        return t.windowed || (m.width == t.width && m.height == t.height);
    }
};

class D3DParameterBlock::RefreshRateLock final : public PropertyLock {
public:
    bool accepts(const ModeRecord& m, const ModeRecord& t) const override { return m.refresh_rate == t.refresh_rate; }
};

class D3DParameterBlock::DisplayFormatLock final : public PropertyLock {
public:
    bool accepts(const ModeRecord& m, const ModeRecord& t) const override
    {
        return m.display_format == t.display_format;
    }
};

class D3DParameterBlock::BackBufferModeLock final : public PropertyLock {
public:
    bool accepts(const ModeRecord& m, const ModeRecord& t) const override
    {
        return m.back_buffer_format == t.back_buffer_format;
    }
};

class D3DParameterBlock::ZBufferModeLock final : public PropertyLock {
public:
    bool accepts(const ModeRecord& m, const ModeRecord& t) const override { return m.depth_format == t.depth_format; }
};

// ---- Construction and enumeration ---------------------------------------------

D3DParameterBlock::D3DParameterBlock(IDirect3D8* direct3d) : direct3d_(direct3d)
{
    direct3d_->AddRef();
    enumerate();
    rebuild_value_lists();
    choose_mode(kDefaultTemplate, NoLock());
}

D3DParameterBlock::~D3DParameterBlock() { direct3d_->Release(); }

void D3DParameterBlock::enumerate()
{
    const UINT adapters = direct3d_->GetAdapterCount();
    for (UINT adapter = 0; adapter < adapters; ++adapter) {
        D3DADAPTER_IDENTIFIER8 identifier{};
        direct3d_->GetAdapterIdentifier(adapter, 0, &identifier);
        identifier.Description[sizeof identifier.Description - 1] = '\0';
        adapters_.push_back(identifier);

        std::vector<D3DDISPLAYMODE> display_modes;
        std::set<std::uint32_t> formats;
        const UINT count = direct3d_->GetAdapterModeCount(adapter);
        for (UINT i = 0; i < count; ++i) {
            D3DDISPLAYMODE mode{};
            if (direct3d_->EnumAdapterModes(adapter, i, &mode) != D3D_OK) continue;
            display_modes.push_back(mode);
            formats.insert(mode.Format);
        }

        for (D3DDEVTYPE type : kDeviceTypes) {
            const auto depth_usable = [&](D3DFORMAT display, D3DFORMAT back, D3DFORMAT depth) {
                return direct3d_->CheckDeviceFormat(adapter, type, display, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE,
                                                    depth) == D3D_OK &&
                       direct3d_->CheckDepthStencilMatch(adapter, type, display, back, depth) == D3D_OK;
            };
            for (std::uint32_t display : formats) {
                for (D3DFORMAT back : kBackBufferFormats) {
                    if (direct3d_->CheckDeviceType(adapter, type, D3DFORMAT(display), back, false) != D3D_OK) continue;
                    for (D3DFORMAT depth : kDepthFormats) {
                        if (!depth_usable(D3DFORMAT(display), back, depth)) continue;
                        for (const D3DDISPLAYMODE& mode : display_modes) {
                            if (mode.Format != display) continue;
                            modes_.push_back(
                                {adapter, type, mode.Width, mode.Height, mode.RefreshRate, display, back, depth, 0});
                        }
                    }
                }
            }

            D3DDISPLAYMODE desktop{};
            if (direct3d_->GetAdapterDisplayMode(adapter, &desktop) != D3D_OK) continue;
            for (D3DFORMAT back : kBackBufferFormats) {
                if (direct3d_->CheckDeviceType(adapter, type, desktop.Format, back, true) != D3D_OK) continue;
                for (D3DFORMAT depth : kDepthFormats) {
                    if (!depth_usable(desktop.Format, back, depth)) continue;
                    modes_.push_back({adapter, type, desktop.Width, desktop.Height, desktop.RefreshRate, desktop.Format,
                                      back, depth, 1});
                }
            }
        }
    }
    std::stable_sort(modes_.begin(), modes_.end(), comes_before);
}

void D3DParameterBlock::rebuild_value_lists()
{
    device_types_.clear();
    screen_areas_.clear();
    refresh_rates_.clear();
    display_formats_.clear();
    back_buffer_formats_.clear();
    depth_formats_.clear();
    windowed_available_ = false;
    for (const ModeRecord& mode : modes_) {
        if (mode.adapter != adapter_) continue;
        add_sorted_unique(device_types_, mode.device_type);
        add_sorted_unique(screen_areas_, {mode.width, mode.height});
        add_sorted_unique(refresh_rates_, mode.refresh_rate);
        add_sorted_unique(display_formats_, mode.display_format);
        add_sorted_unique(back_buffer_formats_, mode.back_buffer_format);
        if (index_of(depth_formats_, mode.depth_format) < 0) depth_formats_.push_back(mode.depth_format);
        windowed_available_ = windowed_available_ || mode.windowed;
    }
    std::stable_sort(depth_formats_.begin(), depth_formats_.end(),
                     [](std::uint32_t a, std::uint32_t b) { return depth_position(a) < depth_position(b); });
}

void D3DParameterBlock::rebuild_antialiasings()
{
    antialiasings_.clear();
    const ModeRecord mode = current_mode();
    for (std::uint32_t type : kMultisampleTypes) {
        if (direct3d_->CheckDeviceMultiSampleType(mode.adapter, D3DDEVTYPE(mode.device_type),
                                                  D3DFORMAT(mode.display_format), mode.windowed != 0, type) == D3D_OK) {
            antialiasings_.push_back(type);
        }
    }
    if (index_of(antialiasings_, antialiasing_) < 0) antialiasing_ = antialiasings_.empty() ? 0 : antialiasings_[0];
}

ModeRecord D3DParameterBlock::current_mode() const
{
    return mode_index_ < modes_.size() ? modes_[mode_index_] : kDefaultTemplate;
}

ModeRecord D3DParameterBlock::current_template() const
{
    ModeRecord model = current_mode();
    model.width = screen_width_;
    model.height = screen_height_;
    return model;
}

// ---- Choosing a mode ----------------------------------------------------------

void D3DParameterBlock::choose_mode(const ModeRecord& model, const PropertyLock& lock)
{
    using Distance = std::array<std::int64_t, 6>;
    const auto distance = [&](const ModeRecord& m) {
        const bool windowed = model.windowed != 0;
        return Distance{std::int64_t(m.back_buffer_format) - model.back_buffer_format,
                        std::int64_t(depth_position(model.depth_format)) - depth_position(m.depth_format),
                        std::int64_t(m.display_format) - model.display_format,
                        windowed ? 0 : std::int64_t(model.width) - m.width,
                        windowed ? 0 : std::int64_t(model.height) - m.height,
                        std::int64_t(model.refresh_rate) - m.refresh_rate};
    };
    const auto candidate = [&](const ModeRecord& m) {
        return m.adapter == model.adapter && m.windowed == model.windowed && lock.accepts(m, model);
    };

    // First the modes that offer no more than the template asks, nearest first;
    // failing those, the nearest in either direction. Of equals the last wins.
    std::size_t chosen = modes_.size();
    Distance best{};
    for (std::size_t i = 0; i < modes_.size(); ++i) {
        if (!candidate(modes_[i])) continue;
        const Distance d = distance(modes_[i]);
        if (std::any_of(d.begin(), d.end(), [](std::int64_t v) { return v < 0; })) continue;
        if (chosen == modes_.size() || d <= best) {
            chosen = i;
            best = d;
        }
    }
    if (chosen == modes_.size()) {
        for (std::size_t i = 0; i < modes_.size(); ++i) {
            if (!candidate(modes_[i])) continue;
            Distance d = distance(modes_[i]);
            for (std::int64_t& v : d) v = std::abs(v);
            if (chosen == modes_.size() || d <= best) {
                chosen = i;
                best = d;
            }
        }
    }
    mode_index_ = chosen == modes_.size() ? 0 : chosen;

    const ModeRecord mode = current_mode();
    const bool keep_asked_size = mode.windowed != 0 || modes_.empty();
    screen_width_ = keep_asked_size ? model.width : mode.width;
    screen_height_ = keep_asked_size ? model.height : mode.height;
    rebuild_antialiasings();
}

// ---- Properties ---------------------------------------------------------------------

void D3DParameterBlock::properties(std::vector<PropertyInfo>& list)
{
    list.push_back({PropertyInfo::kChoice, 0, "Adapter"});
    if (windowed_available_) list.push_back({PropertyInfo::kBoolean, 1, "Windowed"});
    list.push_back({PropertyInfo::kChoice, 3, "Refresh Frequency"});
    list.push_back({PropertyInfo::kChoice, 4, "Color Depth"});
    list.push_back({PropertyInfo::kChoice, 6, "Z-Buffer Depth"});
    list.push_back({PropertyInfo::kChoice, 2, "Screen Area"});
    list.push_back({PropertyInfo::kChoice, 8, "Texture filtering"});
    list.push_back({PropertyInfo::kChoice, 9, "Anti aliasing"});
    list.push_back({PropertyInfo::kBoolean, 10, "Reduced texture size"});
}

std::vector<std::string> D3DParameterBlock::choices(std::uint32_t id) const
{
    std::vector<std::string> texts;
    switch (id) {
        case 0:
            for (const D3DADAPTER_IDENTIFIER8& adapter : adapters_) texts.emplace_back(adapter.Description);
            break;
        case 2:
            for (const auto& [width, height] : screen_areas_) {
                texts.push_back(std::to_string(width) + " by " + std::to_string(height) + " pixels");
            }
            break;
        case 3:
            for (std::uint32_t rate : refresh_rates_) {
                texts.push_back(rate == 0 ? "Hardware Default" : std::to_string(rate) + " Hertz");
            }
            break;
        case 4:
            for (std::uint32_t format : display_formats_) texts.push_back(format_text(format, false));
            break;
        case 5:
            for (std::uint32_t format : back_buffer_formats_) texts.push_back(format_text(format, true));
            break;
        case 6:
            for (std::uint32_t format : depth_formats_) texts.push_back(depth_text(format));
            break;
        case 8:
            texts = {"no texture filtering", "bilinear filtering", "mipmaped bilinear filtering",
                     "trilinear filtering"};
            break;
        case 9:
            for (std::uint32_t type : antialiasings_) texts.push_back(type == 0 ? "none" : std::to_string(type) + "x");
            break;
        default:
            break;
    }
    return texts;
}

std::int32_t D3DParameterBlock::selection(std::uint32_t id) const
{
    const ModeRecord mode = current_mode();
    switch (id) {
        case 0:
            return std::int32_t(adapter_);
        case 2:
            return index_of(screen_areas_, {screen_width_, screen_height_});
        case 3:
            return index_of(refresh_rates_, mode.refresh_rate);
        case 4:
            return index_of(display_formats_, mode.display_format);
        case 5:
            return index_of(back_buffer_formats_, mode.back_buffer_format);
        case 6:
            return index_of(depth_formats_, mode.depth_format);
        case 8:
            return std::int32_t(texture_filtering_);
        case 9:
            return index_of(antialiasings_, antialiasing_);
        default:
            return -1;
    }
}

void D3DParameterBlock::announce_selection(std::uint32_t id)
{
    if (callback_) callback_->selection_changed(id, selection(id));
}

void D3DParameterBlock::announce(std::uint32_t id)
{
    if (!callback_) return;
    callback_->choices_changed(id, choices(id));
    callback_->selection_changed(id, selection(id));
}

void D3DParameterBlock::announce_antialiasing()
{
    // An anti-aliasing choice the mode does not support falls back to the list's first entry.
    rebuild_antialiasings();
    announce(9);
}

void D3DParameterBlock::announce_all()
{
    for (std::uint32_t id : {0u, 2u, 3u, 4u, 5u, 6u, 8u, 9u}) announce(id);
    if (!callback_) return;
    callback_->boolean_changed(1, current_mode().windowed != 0);
    callback_->boolean_changed(10, reduced_textures_);
}

bool D3DParameterBlock::select(std::uint32_t id, std::uint32_t index)
{
    ModeRecord model = current_template();
    const auto pick = [index](const auto& list, auto& out) {
        if (index >= list.size()) return false;
        out = list[index];
        return true;
    };
    const auto reselect = [this](std::initializer_list<std::uint32_t> ids) {
        for (std::uint32_t other : ids) announce_selection(other);
        announce_antialiasing();
    };
    switch (id) {
        case 0:
            if (index >= adapters_.size()) return false;
            model.adapter = index;
            choose_mode(model, AdapterLock());
            adapter_ = index;
            rebuild_value_lists();
            if (callback_) callback_->boolean_changed(1, current_mode().windowed != 0);
            for (std::uint32_t other : {2u, 3u, 4u, 5u, 6u}) announce(other);
            announce_antialiasing();
            break;
        case 2: {
            std::pair<std::uint32_t, std::uint32_t> area;
            if (!pick(screen_areas_, area)) return false;
            model.width = area.first;
            model.height = area.second;
            choose_mode(model, ResolutionLock());
            reselect({3, 4, 5, 6});
            break;
        }
        case 3:
            if (!pick(refresh_rates_, model.refresh_rate)) return false;
            choose_mode(model, RefreshRateLock());
            reselect({2, 4, 5, 6});
            break;
        case 4:
            if (!pick(display_formats_, model.display_format)) return false;
            choose_mode(model, DisplayFormatLock());
            reselect({2, 3, 5, 6});
            break;
        case 5:
            if (!pick(back_buffer_formats_, model.back_buffer_format)) return false;
            choose_mode(model, BackBufferModeLock());
            reselect({2, 4, 3, 6});
            break;
        case 6:
            if (!pick(depth_formats_, model.depth_format)) return false;
            choose_mode(model, ZBufferModeLock());
            reselect({2, 4, 3, 5});
            break;
        case 8:
            if (index < 4) texture_filtering_ = index;
            break;
        case 9:
            pick(antialiasings_, antialiasing_);
            break;
        default:
            break;
    }
    return false;
}

bool D3DParameterBlock::set_boolean(std::uint32_t id, bool value)
{
    if (id == 1) {
        ModeRecord model = current_template();
        model.windowed = value ? 1 : 0;
        choose_mode(model, NoLock());
        for (std::uint32_t other : {2u, 3u, 4u, 5u, 6u}) announce_selection(other);
        announce_antialiasing();
    } else if (id == 10) {
        reduced_textures_ = value;
    }
    return false;
}

bool D3DParameterBlock::get_boolean(std::uint32_t id)
{
    if (id == 1) return current_mode().windowed != 0;
    if (id == 10) return reduced_textures_;
    return false;
}

// ---- Text form ------------------------------------------------------------------------

std::string D3DParameterBlock::to_text()
{
    std::array<std::uint8_t, kRecordBytes> record{};
    record[0] = kTextVersion;
    if (adapter_ < adapters_.size()) {
        const auto guid = guid_bytes(adapters_[adapter_].DeviceIdentifier);
        std::copy(guid.begin(), guid.end(), record.begin() + 1);
    }
    const ModeRecord mode = current_template();
    const std::uint32_t fields[9] = {
        mode.adapter,        mode.device_type,        mode.width,        mode.height,  mode.refresh_rate,
        mode.display_format, mode.back_buffer_format, mode.depth_format, mode.windowed};
    for (int i = 0; i < 9; ++i) put32(record.data() + 17 + 4 * i, fields[i]);
    const int position = multisample_position(antialiasing_);
    put32(record.data() + 53,
          (texture_filtering_ & 3) | std::uint32_t(position < 0 ? 0 : position) << 2 | (reduced_textures_ ? 0x40 : 0));

    // The record's bits, most significant first, in groups of five; the last
    // group holds the final bit and four zero bits.
    std::string text(kTextLength, 'A');
    for (std::size_t group = 0; group < kTextLength; ++group) {
        unsigned value = 0;
        for (std::size_t bit = group * 5; bit < group * 5 + 5; ++bit) {
            const unsigned set = bit < kRecordBytes * 8 ? (record[bit / 8] >> (7 - bit % 8)) & 1 : 0;
            value = value << 1 | set;
        }
        text[group] = char(value < 22 ? 'A' + value : '0' + (value - 22));
    }
    return text;
}

bool D3DParameterBlock::from_text(const std::string& text)
{
    bool accepted = text.size() >= kTextLength;
    if (accepted) {
        std::array<std::uint8_t, kRecordBytes> record{};
        for (std::size_t group = 0; group < kTextLength; ++group) {
            const unsigned char c = static_cast<unsigned char>(text[group]);
            const unsigned value = unsigned(c >= 'A' ? c - 'A' : c - 26) & 31;
            for (std::size_t i = 0; i < 5; ++i) {
                const std::size_t bit = group * 5 + i;
                if (bit < kRecordBytes * 8 && (value >> (4 - i)) & 1) record[bit / 8] |= std::uint8_t(0x80 >> bit % 8);
            }
        }
        if (record[0] != kTextVersion) accepted = false;

        ModeRecord stored{};
        std::uint32_t* fields[9] = {&stored.adapter,
                                    &stored.device_type,
                                    &stored.width,
                                    &stored.height,
                                    &stored.refresh_rate,
                                    &stored.display_format,
                                    &stored.back_buffer_format,
                                    &stored.depth_format,
                                    &stored.windowed};
        for (int i = 0; i < 9; ++i) *fields[i] = get32(record.data() + 17 + 4 * i);

        stored.adapter = 0;
        bool adapter_found = false;
        for (std::uint32_t i = 0; i < adapters_.size(); ++i) {
            const auto guid = guid_bytes(adapters_[i].DeviceIdentifier);
            if (std::equal(guid.begin(), guid.end(), record.begin() + 1)) {
                stored.adapter = i;
                adapter_found = true;
                break;
            }
        }
        if (!adapter_found) accepted = false;

        choose_mode(stored, NoLock());
        const ModeRecord chosen = current_mode();
        const bool matches =
            !modes_.empty() &&
            ((stored.windowed == 0 && chosen.windowed == 0)
                 ? chosen == stored
                 : chosen.adapter == stored.adapter && chosen.device_type == stored.device_type &&
                       chosen.back_buffer_format == stored.back_buffer_format &&
                       chosen.depth_format == stored.depth_format && chosen.windowed == stored.windowed);
        if (!matches) accepted = false;
        if (accepted && stored.adapter != adapter_) {
            adapter_ = stored.adapter;
            rebuild_value_lists();
        }

        const std::uint32_t flags = get32(record.data() + 53);
        texture_filtering_ = flags & 3;
        antialiasing_ = kMultisampleTypes[(flags >> 2) & 15];
        reduced_textures_ = (flags & 0x40) != 0;
    }
    if (!accepted) {
        texture_filtering_ = 3;
        antialiasing_ = 0;
        reduced_textures_ = false;
        if (adapter_ != 0) {
            adapter_ = 0;
            rebuild_value_lists();
        }
        choose_mode(kDefaultTemplate, NoLock());
    }
    rebuild_antialiasings();
    return accepted;
}

}  // namespace qrn
