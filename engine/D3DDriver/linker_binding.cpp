#include "engine/D3DDriver/linker_binding.h"

#include <stdexcept>
#include <vector>

#include "engine/io/archive.h"
#include "engine/io/file_archive_locator.h"
#include "engine/render/render_method_registry.h"

namespace qrn {

const std::array<const char*, LinkerBinding::kConstantCount> LinkerBinding::kConstantNames = {
    "c_units1",
    "c_worldinv_0",
    "c_worldinv_1",
    "c_worldinv_2",
    "c_worldinv_3",
    "c_worldviewprojection_0",
    "c_worldviewprojection_1",
    "c_worldviewprojection_2",
    "c_worldviewprojection_3",
    "c_lightpos",
    "c_camerapos",
};

const std::array<const char*, LinkerBinding::kInputCount> LinkerBinding::kInputNames = {
    "v_position",     "v_normal",       "v_position2",    "v_normal2",      "v_color0",    "v_color1",    "v_texcoord0",
    "v_texcoord1",    "v_texcoord2",    "v_texcoord3",    "v_texcoord4",    "v_texcoord5", "v_texcoord6", "v_texcoord7",
    "v_boneindices1", "v_boneindices2", "v_boneweights1", "v_boneweights2", "v_pointsize", "v_s",         "v_t",
    "v_aux1",         "v_aux2",         "v_aux3",
};

namespace {

int checked_id(int id, const char* name)
{
    if (id < 0) throw std::runtime_error(std::string("fragments.nvo does not define ") + name);
    return id;
}

}  // namespace

LinkerBinding::LinkerBinding(const std::string& data_folder, std::unique_ptr<vplink::LinkerInterface> linker)
    : linker_(linker ? std::move(linker) : std::make_unique<vplink::Linker>())
{
    std::vector<char> code;
    {
        const std::unique_ptr<Archive> file = FileArchiveLocator(data_folder).open("fragments.nvo");
        if (!file) throw std::runtime_error("Could not find fragments.nvo");
        code.resize(file->size());
        if (!code.empty()) code.resize(file->checked_read(code.data(), file->size()));
    }
    if (!linker_->load(std::string_view(code.data(), code.size()))) {
        throw std::runtime_error("Could not load fragments.nvo: " + linker_->error());
    }

    for (std::size_t i = 0; i < kFragmentCount; ++i) {
        const char* name = RenderMethodRegistry::fragment_name(std::int32_t(i));
        fragment_ids_[i] = checked_id(linker_->fragment_id(name), name);
    }
    for (std::size_t i = 0; i < kConstantCount; ++i) {
        constant_ids_[i] = checked_id(linker_->constant_id(kConstantNames[i]), kConstantNames[i]);
    }
    for (std::size_t i = 0; i < kInputCount; ++i) {
        input_ids_[i] = checked_id(linker_->input_id(kInputNames[i]), kInputNames[i]);
    }
}

}  // namespace qrn
