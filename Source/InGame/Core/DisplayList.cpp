#include "Source/InGame/Core/DisplayList.h"

// Index loops on purpose: items may add to or clear the list while it is
// walked, which would invalidate iterators.
void DisplayList::update()
{
    for (std::size_t i = 0; i < items_.size(); ++i) {
        Displayable* item = items_[i];
        if (item->wants_update()) item->update();
    }
}

void DisplayList::render(qrn::RenderDevice& device)
{
    for (std::size_t i = 0; i < items_.size(); ++i) {
        Displayable* item = items_[i];
        if (item->wants_render()) item->render(device);
    }
}
