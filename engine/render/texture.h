#pragma once

#include <array>
#include <cstdint>

#include "engine/persist/persistent_object.h"

namespace qrn {

class ImageProducer;

// A texture of the scene, the interface or the landscape: a persistent object
// naming the image producer(s) its pixels come from. A render device makes its
// own graphics object for a texture at first need; destroying the texture tells
// every device, which drops that object.
class Texture : public PersistentObject {
public:
    static constexpr std::uint32_t type_id = 0x4B3B2ECC;

    ~Texture() override;

    bool is_a(std::uint32_t id) const override { return id == type_id || PersistentObject::is_a(id); }

    // Stored with the texture; no part of the engine reads them. 1 when made.
    std::uint32_t option_a = 1;
    std::uint32_t option_b = 1;

protected:
    // Records store the two options, not the persistent name.
    void load_options(Archive& archive);
    void save_options(Archive& archive) const;
};

// A 2D texture over one image producer (not owned; in practice a general
// image parser of the same model file). Record: option_a, option_b, object id
// of the image (0 for none).
class SimpleTexture final : public Texture {
public:
    static constexpr std::uint32_t type_id = 0x072B4D37;

    bool is_a(std::uint32_t id) const override { return id == type_id || Texture::is_a(id); }
    std::uint32_t class_id() const override { return type_id; }
    // The image reference is filled when its object is registered, null when it is no image producer.
    void load(Archive& archive, ReferenceMap& references) override;
    void save(Archive& archive, ReferenceMap& references) const override;

    ImageProducer* image = nullptr;
};

// A cube texture over six face producers (not owned), in the order positive
// x, negative x, positive y, negative y, positive z, negative z. Record:
// option_a, option_b, six object ids.
class CubicTexture final : public Texture {
public:
    static constexpr std::uint32_t type_id = 0x2C5D6201;

    bool is_a(std::uint32_t id) const override { return id == type_id || Texture::is_a(id); }
    std::uint32_t class_id() const override { return type_id; }
    void load(Archive& archive, ReferenceMap& references) override;
    void save(Archive& archive, ReferenceMap& references) const override;

    std::array<ImageProducer*, 6> faces{};
};

// A texture a device renders into, of a size rather than an image. Its
// records hold only the name; it is not registered for loading.
class RenderTargetTexture final : public Texture {
public:
    static constexpr std::uint32_t type_id = 0x40092649;

    RenderTargetTexture(std::uint32_t width_pixels, std::uint32_t height_pixels)
        : width(width_pixels), height(height_pixels)
    {
    }

    bool is_a(std::uint32_t id) const override { return id == type_id || Texture::is_a(id); }
    std::uint32_t class_id() const override { return type_id; }

    std::uint32_t width;
    std::uint32_t height;
};

}  // namespace qrn
