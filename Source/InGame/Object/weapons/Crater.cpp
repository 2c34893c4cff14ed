#include "Source/InGame/Object/weapons/Crater.h"

#include "Source/GameWorld/GameWorld.h"
#include "Source/GameWorld/PlayFieldDescription.h"
#include "Source/Landscape/Landscape.h"
#include "Source/Multiplayer/ConnectionManager.h"

void Crater::init()
{
    Landscape* terrain = world->playfield().landscape();
    if (terrain != nullptr && position_.y - kMaxHeight < terrain->height_at(position_.x, position_.z)) {
        const ConnectionManager* connection = ConnectionManager::instance();
        if (connection == nullptr || !connection->multiplayerActive())
            terrain->stamp_block("boom0", position_.x, position_.z, true, false, false, true);
        terrain->apply_crater(position_.x, position_.y, position_.z, kRadius);
    }
    alive = true;
}
