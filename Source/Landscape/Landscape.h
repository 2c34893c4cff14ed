#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "Source/Landscape/TerrainBlock.h"
#include "Source/Physics/Collision/contact_list.h"
#include "Source/Physics/Collision/terrain_query.h"
#include "engine/math/vector3.h"

namespace qrn {
class FileArchiveLocator;
class GeneralImageParser;
class Matrix;
class RenderDevice;
class SimpleTexture;
class Texture;
}  // namespace qrn
class GameWorld;
class LODObject3D;
class LscpArea;

// The terrain of one loaded map: an unbounded grid of samples, one every 250 world
// units (column sx at x = 250 sx, row sz at z = -250 sz; +y is up), composed on demand
// from a list of stamps, each a terrain block placed on the grid. Stamp 0 is the map's
// own block; later stamps blend over it. Samples no stamp covers keep the defaults
// (height 0 = world -3200, blend 0, surface 255, gravel mask 0, light 127,127,127, top
// light black). The queries never fail: off the map, for coordinates that are not
// finite or too far out to convert, they answer from the defaults. Main thread only.
class Landscape final : public TerrainQuery {
public:
    // One placed block. Positions are sample units in 16.16 fixed point.
    struct Stamp {
        std::int32_t x0, x1, z0, z1;
        const TerrainBlock* block;  // owned by the landscape's registry
        std::int32_t id;
        std::uint32_t flags;  // kAdditive: heights are added around 128
    };
    static constexpr std::uint32_t kAdditive = 1;

    // Keeps the locator (turned to the map's folder by load) and the world; neither is
    // owned and both must outlive the landscape. Nothing is read yet.
    Landscape(qrn::FileArchiveLocator& locator, GameWorld* world);
    ~Landscape() override;

    Landscape(const Landscape&) = delete;
    Landscape& operator=(const Landscape&) = delete;

    // Registers the blocks of the map, "outofbound", "boom0" and "gopher" (in that order),
    // stamps the map block at the origin, turns the locator to the map's folder and names
    // the landscape textures. Answers true; the block loading errors pass out.
    bool load(const std::string& map_name);

    // Registers and loads the block `block_name` from the map's folder unless the name is
    // known. Throws as TerrainBlock::load; a failed block leaves the registry as it was.
    void load_block(const std::string& map_name, const std::string& block_name);

    // Puts the registered block `name` onto the terrain with its origin (or, with centre,
    // its centre) at world (x, z). With merge, a block other than the map's that overlaps
    // the map block is burnt into it (blend: weighted replacement; otherwise a crater:
    // heights move around 128, never below the map's crater floor, and stay during a
    // network game) and the answer is -1. Otherwise a stamp is appended (additive when
    // blend is false) and its id is the answer. An unknown name, or a position the grid
    // cannot hold, changes nothing and answers -1. `reserved` has no effect.
    int stamp_block(const std::string& name, float x, float z, bool merge, bool blend, bool reserved, bool centre);

    // How a crater learns whether a network game runs (asked once per crater); none
    // means no network game.
    void set_network_game_query(std::function<bool()> query) { network_game_ = std::move(query); }

    // ---- gravel: small scenery kept around the camera ----
    // One object of the gravel pool with its optional companion (shown in its place
    // after a close explosion) and the gravel-mask range (0..1) in which it shows.
    // The objects belong to the map's object manager.
    struct GravelEntry {
        LODObject3D* object = nullptr;
        LODObject3D* companion = nullptr;
        float minimum = 0.0f;
        float maximum = 0.0f;
    };
    // How far (horizontally) an object may fall behind the camera before it is moved.
    static constexpr float kGravelRadius = 30000.0f;
    // Counts of the gravel file above this are cut to it.
    static constexpr int kGravelCountCap = 10000;
    // A boulder that still touches the ground after this many raises of 10 stays there.
    static constexpr int kBoulderRaiseLimit = 1000;

    // Reads "<map folder><map>_gravel.txt" and has the world's object manager create
    // the pool (counts scaled by the Context's gravel factor). False when the file
    // cannot be opened or there is no object manager (nothing is created). Throws
    // std::runtime_error naming the file for a word over 255 characters; what the
    // manager throws for a model passes through.
    bool load_gravel(const std::string& map_name);
    // Moves the gravel that fell behind the rendering environment's current camera to
    // new places around it (all of it after a jump), then moves the area window to
    // (x, y, z) (see update_window).
    void update_gravel(float x, float y, float z);
    // Tilts the visible gravel closer to (x, y, z) than radius away from the blast, or
    // shows the companion instead when within half the radius.
    void apply_crater(float x, float y, float z, float radius);
    const std::vector<GravelEntry>& gravel() const noexcept { return gravel_; }

    // Draws the window's areas for the rendering environment's current camera: the
    // level of detail of every area (with the Context's "landscape" setting), the
    // crack removal, then one terrain draw per visible area. Answers the triangles
    // queued; 0 without a current camera. Throws as RenderingEnvironment::instance
    // when there is no environment.
    int render(qrn::RenderDevice& device);
    // Lays an object's shadow on the ground: on every area the box [box_min, box_max]
    // touches, one decal draw of the triangles it covers, textured through the
    // projection, brightness 0..1. Nothing while the Context's shadow setting is off.
    // The texture is not owned and must live until the frame ends. Answers 0.
    int render_shadow_decal(qrn::RenderDevice& device, const qrn::Vector3& box_min, const qrn::Vector3& box_max,
                            qrn::Texture* texture, const qrn::Matrix& projection, float brightness);

    // The area window: 17 x 17 areas of 16 x 16 cells that follow the camera. Moves it
    // so that area (floor(x / 4000), floor(-z / 4000)) is its centre: the grid scrolls
    // like a torus and only the areas that came into view get new tiles. A position
    // too far out to hold (beyond about 4e11 units, or not finite) leaves it.
    void update_window(float x, float y, float z);
    static constexpr int kWindowSize = 17;
    // The area shown in window column i, row j (0..16), or null before load.
    const LscpArea* window_area(int i, int j) const;
    // The area with that index (0..288), or null before load or for another index.
    LscpArea* area(int index);
    // How many tiles have been composed since construction.
    std::uint64_t tiles_composed() const noexcept;

    // Queries.
    float height_at(float x, float z) const override;
    qrn::Vector3& normal_at(qrn::Vector3& out, float x, float z) const;
    qrn::Vector3 normal_at(float x, float z) const override;
    float surface_at(float x, float z) const override;  // 0 .. 1.5
    float gravel_mask_at(float x, float z) const;       // 0 .. 1
    std::uint32_t light_at(float x, float z) const;     // 0x00RRGGBB
    std::uint32_t toplight_at(float x, float z) const;  // 0x00RRGGBB
    // True on the map block where its out-of-bounds flag is clear.
    bool contains(float x, float z) const;
    // The map block's extent in world units in x and in -z; (0, 0) before load.
    std::pair<float, float> world_size() const;
    // The map block, or null before load.
    const TerrainBlock* heightmap_data() const;

    // The fraction of `length` along the unit `direction` from `start` at which the
    // segment meets the ground: 0 when the start lies below it, -1 for no hit (`hit`
    // untouched). On a hit, `hit` holds the point, the normal, the depth (the length
    // beyond the hit, or how far below the ground the start lies) and the surface value
    // as friction.
    float ray_cast(const qrn::Vector3& start, const qrn::Vector3& direction, float length, ContactRecord& hit) const;

    // Writes the planes of the (2r)^2 cells around (x, z), r = floor(radius / 250) + 1,
    // rows outer, at most out.size() of them; answers how many.
    int collide_sphere(float x, float z, float radius, std::span<TerrainCellPlane> out) const override;

    // The mesh triangles come from the window areas of the terrain-mesh work; until then
    // the list stays empty.
    void collect_triangles(float x, float y, float z, float size_x, float size_z,
                           TerrainTriangleList& list) const override;

    // Composition of one sample, and of the half-open rectangle [column0, column1) x
    // [row0, row1) row by row (one byte per sample; three, blue green red, for top light).
    void compose_sample(int column, int row, std::uint8_t& height, std::uint8_t light[3], std::uint8_t& blend,
                        std::uint8_t& surface, std::uint8_t& gravel_mask) const;
    void compose_heights(int column0, int row0, int column1, int row1, std::uint8_t* out) const;
    void compose_surface(int column0, int row0, int column1, int row1, std::uint8_t* out) const;
    void compose_gravel_mask(int column0, int row0, int column1, int row1, std::uint8_t* out) const;
    void compose_toplight(int column0, int row0, int column1, int row1, std::uint8_t* out) const;
    // The heights and the height query composed over every stamp on each call, without
    // the grid of composed heights that compose_heights and height_at read: the
    // reference that grid always matches, bit for bit.
    void compose_heights_directly(int column0, int row0, int column1, int row1, std::uint8_t* out) const;
    float height_at_directly(float x, float z) const;
    // ray_cast reading those composed heights and testing every step.
    float ray_cast_directly(const qrn::Vector3& start, const qrn::Vector3& direction, float length,
                            ContactRecord& hit) const;

    // The landscape's two textures: the diffuse map (image "texture2" of the map's folder)
    // and the second map ("texture1"); their images are opened when first drawn.
    const qrn::SimpleTexture& diffuse_texture() const noexcept { return *textures_[0]; }
    const qrn::SimpleTexture& second_texture() const noexcept { return *textures_[1]; }

    const std::vector<Stamp>& stamps() const noexcept { return stamps_; }
    // The registered block of that name, or null.
    const TerrainBlock* find_block(const std::string& name) const;
    std::size_t block_count() const noexcept { return blocks_.size(); }

private:
    struct Composed;
    using RectangleComposer = void (Landscape::*)(int, int, int, int, std::uint8_t*) const;
    // The smoothstep-weighted value (0..1) of a one-byte channel; `off_map` off any grid.
    float smooth_channel(float x, float z, RectangleComposer composer, float off_map) const;
    template <unsigned Channels>
    void compose(int column, int row, Composed& sample) const;
    template <unsigned Channel>
    void compose_rectangle(int column0, int row0, int column1, int row1, std::uint8_t* out) const;
    void burn(const TerrainBlock& block, double fx, double fz, int ix, int iz, bool blend);

    // The composed heights of the samples the first stamp (the map) covers, row-major,
    // so that the height queries read one byte per sample instead of composing over
    // every stamp: the hot path of the sight rays and of the wheels. Made when the
    // first stamp is placed; every later stamp and crater recomposes the samples it
    // can change. Samples outside are composed on each query.
    // Beside the heights, the highest of each square of kTile x kTile samples (tiles
    // row-major from the grid's first sample), which lets a ray skip the steps that
    // pass well above all ground they could meet.
    struct HeightGrid {
        static constexpr int kTile = 8;
        int column0 = 0, row0 = 0, columns = 0, rows = 0;
        std::vector<std::uint8_t> heights;
        int tile_columns = 0, tile_rows = 0;
        std::vector<std::uint8_t> tile_highest;
        // The highest of every block of 2^a x 2^b tiles (a < block_levels_x across,
        // b < block_levels_y down) at each tile where such a block fits: table
        // (b * block_levels_x + a), row-major like tile_highest. Any rectangle of
        // tiles is covered by four such blocks, so its highest takes four reads.
        int block_levels_x = 0, block_levels_y = 0;
        std::vector<std::uint8_t> block_highest;
    };
    // The composed height (0..255) of one sample, from the grid where it holds it.
    int composed_height(int column, int row) const;
    // The highest composed height of the samples in columns [column0, column1] and
    // rows [row0, row1]; false (and `highest` untouched) unless the grid holds them all.
    bool highest_height(int column0, int row0, int column1, int row1, int& highest) const;
    // True when the grid holds every sample a height query between world x in [x0, x1]
    // and z in [z0, z1] can read, widened by `slack` samples each way, and y (finite)
    // lies at least `clearance` above the highest of them.
    bool ground_below(float x0, float z0, float x1, float z1, int slack, float y, float clearance) const;
    // True when the ground under a ray step from `a` to `b`, or under the whole ray from
    // `start` to `end` with its steps widened by `widen`, certainly lies too low for
    // ray_cast's test of any step to find a crossing (or, for the whole ray, to lie
    // above its start), whatever rounding it meets.
    bool step_clear_of_ground(const qrn::Vector3& a, const qrn::Vector3& b) const;
    bool ray_clear_of_ground(const qrn::Vector3& start, const qrn::Vector3& end, const qrn::Vector3& widen) const;
    // ray_cast, or with Directly ray_cast_directly.
    template <bool Directly>
    float cast_over_ground(const qrn::Vector3& start, const qrn::Vector3& direction, float length,
                           ContactRecord& hit) const;
    // Recomposes the grid's samples in [column0, column1) x [row0, row1).
    void recompose_height_grid(int column0, int row0, int column1, int row1);
    // Makes the grid's block_highest again from its tile_highest.
    void rebuild_block_highest();
    // Keeps the grid equal to the composition after stamps_.back() was appended.
    void height_grid_add_stamp();
    // Keeps the grid equal to the composition after the map block's image columns
    // [column0, column1] and rows [row0, row1] changed.
    void height_grid_map_changed(int column0, int row0, int column1, int row1);

    // The area window of the visible mesh, its areas and its tile cache; see
    // LandscapeWindow.cpp.
    struct AreaWindow;
    // The cell pair collect_triangles added last.
    struct CellPair {
        const LscpArea* area = nullptr;
        int first = -1;
    };
    // Creates the areas, links them and places each at (i - 8, j - 8).
    void create_window();
    // Recomposes the window areas whose samples overlap [ix, ix_end] x [iz, iz_end].
    void refresh_areas(int ix, int iz, int ix_end, int iz_end);
    // The window area holding world (x, z), or null.
    const LscpArea* area_at(float x, float z) const;
    // Appends the two full-resolution triangles of the area's cell holding (x, z); false
    // when there are none or they are the pair `previous` names (updated on success).
    bool append_cell_triangles(const LscpArea& area, float x, float z, CellPair& previous,
                               TerrainTriangleList& list) const;
    void link_area(int index, int i, int j);
    void place_area(int index, int ax, int az);
    void refresh_area(int index);
    // The tile of area (ax, az): with look_up an existing one is taken; without, a
    // cached one is dropped as stale. Without create answers -1, else composes one.
    int tile(int ax, int az, bool create, bool look_up);

    qrn::FileArchiveLocator& locator_;
    GameWorld* world_;
    std::unique_ptr<qrn::GeneralImageParser> texture_images_[2];
    std::unique_ptr<qrn::SimpleTexture> textures_[2];
    qrn::Vector3 window_position_{3.4028234e35f, 3.4028234e35f, 3.4028234e35f};
    std::vector<std::unique_ptr<TerrainBlock>> blocks_;
    std::map<std::string, int> block_index_;
    std::vector<Stamp> stamps_;
    std::int32_t next_stamp_id_ = 0;
    std::function<bool()> network_game_;
    std::unique_ptr<AreaWindow> window_;
    HeightGrid height_grid_;

    // Gravel (see LandscapeGravel.cpp).
    void update_gravel_objects();
    void place_gravel(GravelEntry& entry, const qrn::Vector3& position);
    std::vector<GravelEntry> gravel_;
    qrn::Vector3 gravel_camera_{0.0f, 5.0e6f, 0.0f};
};
