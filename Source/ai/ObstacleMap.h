#pragma once

#include <memory>
#include <utility>

namespace qrn {
class Archive;
}
class TerrainBlock;

// The blocked cells of a map for the AI's navigation, read from the map's
// obstacle image. A member of the play field.
class ObstacleMap {
public:
    ObstacleMap();
    ~ObstacleMap();
    ObstacleMap(const ObstacleMap&) = delete;
    ObstacleMap& operator=(const ObstacleMap&) = delete;

    // Reads the obstacle image from archive, sized by the terrain's heightmap
    // block and the world size (x, -z extent); throws on a bad image.
    void load(qrn::Archive& archive, const TerrainBlock* heightmap, std::pair<float, float> world_size);
    // Whether the cell under world (x, z) is blocked; outside the map it is.
    bool blocked(float x, float z) const;

    struct State;

private:
    friend struct TestAccess;
    std::unique_ptr<State> state_;
};
