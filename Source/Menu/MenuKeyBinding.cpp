#include <stdexcept>

#include "Source/Menu/KeyCapture.h"
#include "Source/Menu/MenuWorld.h"
#include "Source/Shell/context.h"
#include "engine/input/input_hub.h"

// The bindings list box of every menu: filled with the key actions when the
// menu is built, and the re-binding capture of a line the player selected.

void MenuWorld::fill_bindings_list()
{
    Context* context = Context::instance();
    if (context == nullptr) throw std::logic_error("A menu needs the game context");
    KeyCapture::fill(bindings_list_box_, *context);
}

void MenuWorld::capture_key_binding()
{
    Context* context = Context::instance();
    qrn::InputHub* hub = qrn::InputHub::instance();
    if (context == nullptr || hub == nullptr) throw std::logic_error("A menu needs the game context and the input hub");
    KeyCapture::run(bindings_list_box_, *context, *hub, KeyCapture::default_hooks());
}
