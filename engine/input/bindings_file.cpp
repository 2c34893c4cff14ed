// The bindings file: the hub's controls and their bindings by device short name
// and object name, in the engine's mark-up dialect.

#include <exception>
#include <limits>

#include "engine/input/input_hub.h"
#include "engine/input/virtual_device.h"
#include "engine/io/archive.h"
#include "engine/io/file_data_store.h"
#include "engine/io/zml_node.h"
#include "platform/win32/debug_output.h"

namespace qrn {

namespace {

const char* type_text(std::int32_t type)
{
    switch (type) {
    case I_VirtualDevice::kAxis:
        return "axis";
    case I_VirtualDevice::kButton:
        return "button";
    case I_VirtualDevice::kPov:
        return "pov";
    default:
        return nullptr;
    }
}

}  // namespace

void InputHub::save_bindings(const std::string& file_name) const
{
    ZMLNode root;
    root.set_name("bindings");
    for (const auto& control : controls_) {
        if (!control->has_bindings() || control->not_saved()) continue;
        ZMLNode node;
        node.set_name("controll");
        node.set_attribute("name", control->control_name());
        if (const char* type = type_text(control->type())) node.set_attribute("type", type);
        for (const Binding* binding : control->binding_list()) {
            ZMLNode entry;
            entry.set_name("binding");
            entry.set_attribute("device", binding->device()->short_name());
            entry.set_attribute("object", binding->object()->name());
            entry.set_attribute("invert", binding->invert() ? "true" : "false");
            node.add_child(node.children_end(), entry);
        }
        root.add_child(root.children_end(), node);
    }

    auto store = std::make_unique<FileDataStore>(file_name, win32::CREATE_ALWAYS, win32::GENERIC_WRITE,
                                                 win32::FILE_SHARE_WRITE);
    if (!store->is_open()) return;
    try {
        // The store writes a temporary file and renames it over the old one on commit,
        // so a failed save leaves the previous bindings in place.
        Archive archive(file_name, std::move(store), 0, 0, true);
        root.save(archive);
        archive.commit();
    } catch (const std::exception& error) {
        win32::OutputDebugStringA("Could not save the bindings to " + file_name + ": " + error.what() + "\n");
    }
}

void InputHub::load_bindings(const std::string& file_name)
{
    auto store = std::make_unique<FileDataStore>(file_name, win32::OPEN_EXISTING, win32::GENERIC_READ,
                                                 win32::FILE_SHARE_READ);
    if (!store->is_open()) return;
    const std::uint64_t size = store->size();
    if (size > std::numeric_limits<std::uint32_t>::max()) return;
    // The whole document is read before anything is removed: a damaged file throws
    // its parse error and leaves every control and binding as it was.
    ZMLNode root;
    {
        Archive archive(file_name, std::move(store), 0, static_cast<std::uint32_t>(size), false);
        root.load(archive);
    }

    remove_everything();
    for (auto child = root.children_begin(); child != root.children_end(); ++child) {
        const ZMLNode& node = **child;
        if (node.name() != "controll" || !node.has_attribute("type") || !node.has_attribute("name")) continue;
        const std::string type = node.attribute("type");
        std::int32_t type_code;
        if (type == "axis") {
            type_code = I_VirtualDevice::kAxis;
        } else if (type == "button") {
            type_code = I_VirtualDevice::kButton;
        } else if (type == "pov") {
            type_code = I_VirtualDevice::kPov;
        } else {
            continue;
        }
        VirtualDevice* control = virtual_device(create_virtual_device(node.attribute("name"), type_code, 38));
        for (auto entry = node.children_begin(); entry != node.children_end(); ++entry) {
            const ZMLNode& binding = **entry;
            if (binding.name() != "binding" || !binding.has_attribute("device") || !binding.has_attribute("object") ||
                !binding.has_attribute("invert")) {
                continue;
            }
            const std::string invert = binding.attribute("invert");
            if (invert != "true" && invert != "false") continue;
            const std::string device_name = binding.attribute("device");
            const std::string object_name = binding.attribute("object");
            InputDevice* device = nullptr;
            for (const auto& candidate : devices_) {
                if (candidate->short_name() == device_name) {
                    device = candidate.get();
                    break;
                }
            }
            if (!device) continue;
            InputDevice::DeviceObject* object = nullptr;
            for (std::uint32_t i = 0; i < device->object_count() && !object; ++i) {
                if (device->object(i)->name() == object_name) object = device->object(i);
            }
            if (!object) continue;
            add_binding(control, object, device, invert == "true");
        }
    }
}

}  // namespace qrn
