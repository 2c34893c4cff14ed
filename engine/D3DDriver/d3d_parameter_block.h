#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/render/parameter_block.h"
#include "platform/d3d8/d3d8.h"

namespace qrn {

// One display configuration the hardware supports.
struct ModeRecord {
    std::uint32_t adapter = 0;
    std::uint32_t device_type = 0;  // 1 hardware, 3 software
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t refresh_rate = 0;  // Hz; 0: the hardware's default
    std::uint32_t display_format = 0;
    std::uint32_t back_buffer_format = 0;
    std::uint32_t depth_format = 0;
    std::uint32_t windowed = 0;  // 0 or 1

    friend bool operator==(const ModeRecord&, const ModeRecord&) = default;
};

// The Direct3D 8 settings block: every supported mode of every adapter,
// enumerated once at construction, and the current choice of adapter, mode,
// screen area, texture filtering, anti-aliasing and reduced texture size.
// Changing one property re-chooses the nearest supported mode under a lock
// that keeps the changed property fixed. Property ids: 0 adapter, 1 windowed,
// 2 screen area, 3 refresh frequency, 4 colour depth, 5 back-buffer format
// (announced, never listed), 6 Z-buffer depth, 8 texture filtering,
// 9 anti-aliasing, 10 reduced texture size.
class D3DParameterBlock final : public ParameterBlock {
public:
    // Decides whether a candidate mode may be chosen for a template.
    class PropertyLock {
    public:
        virtual ~PropertyLock() = default;
        virtual bool accepts(const ModeRecord& candidate, const ModeRecord& model) const = 0;
    };
    class NoLock;
    class AdapterLock;
    class ResolutionLock;
    class RefreshRateLock;
    class DisplayFormatLock;
    class BackBufferModeLock;
    class ZBufferModeLock;

    // Enumerates through `direct3d` (which it keeps a reference to) and chooses
    // the mode nearest to 800 x 600, 60 Hz, 32-bit colour, full screen.
    explicit D3DParameterBlock(d3d8::IDirect3D8* direct3d);
    ~D3DParameterBlock() override;

    D3DParameterBlock(const D3DParameterBlock&) = delete;
    D3DParameterBlock& operator=(const D3DParameterBlock&) = delete;

    // Always 92 characters from "A" to "V" and "0" to "9".
    std::string to_text() override;
    bool from_text(const std::string& text) override;
    void set_callback(ParameterChangeCallback* callback) override { callback_ = callback; }
    void properties(std::vector<PropertyInfo>& list) override;
    void announce_all() override;
    bool set_boolean(std::uint32_t id, bool value) override;
    bool get_boolean(std::uint32_t id) override;
    bool select(std::uint32_t id, std::uint32_t index) override;
    std::int32_t integer_value(std::uint32_t) override { return -1; }

    // The current choice, as the device applies it. With no supported mode at
    // all, current_mode() is the default template.
    std::uint32_t adapter() const { return adapter_; }
    ModeRecord current_mode() const;
    std::uint32_t screen_width() const { return screen_width_; }
    std::uint32_t screen_height() const { return screen_height_; }
    std::uint32_t texture_filtering() const { return texture_filtering_; }
    std::uint32_t antialiasing() const { return antialiasing_; }
    bool reduced_textures() const { return reduced_textures_; }

    // Every supported mode, in the block's order, and the current one's index.
    const std::vector<ModeRecord>& modes() const { return modes_; }
    std::size_t mode_index() const { return mode_index_; }
    // The anti-aliasing choices of the current mode.
    const std::vector<std::uint32_t>& antialiasings() const { return antialiasings_; }

    // The template every rejected text and every new block starts from.
    static constexpr ModeRecord kDefaultTemplate{0, 1, 800, 600, 60, 22, 22, 71, 0};

private:
    void enumerate();
    void rebuild_value_lists();
    void rebuild_antialiasings();
    void choose_mode(const ModeRecord& model, const PropertyLock& lock);
    // The current mode with the screen area in place of its size.
    ModeRecord current_template() const;

    std::vector<std::string> choices(std::uint32_t id) const;
    std::int32_t selection(std::uint32_t id) const;
    void announce(std::uint32_t id);
    void announce_selection(std::uint32_t id);
    void announce_antialiasing();

    d3d8::IDirect3D8* direct3d_;
    ParameterChangeCallback* callback_ = nullptr;
    std::vector<d3d8::D3DADAPTER_IDENTIFIER8> adapters_;
    std::vector<ModeRecord> modes_;
    std::uint32_t adapter_ = 0;
    std::size_t mode_index_ = 0;
    std::uint32_t screen_width_ = 0;
    std::uint32_t screen_height_ = 0;
    std::uint32_t texture_filtering_ = 3;
    std::uint32_t antialiasing_ = 0;
    bool reduced_textures_ = false;

    std::vector<std::uint32_t> device_types_;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> screen_areas_;
    std::vector<std::uint32_t> refresh_rates_;
    std::vector<std::uint32_t> display_formats_;
    std::vector<std::uint32_t> back_buffer_formats_;
    std::vector<std::uint32_t> depth_formats_;
    bool windowed_available_ = false;
    std::vector<std::uint32_t> antialiasings_;
};

}  // namespace qrn
