#include "Source/ai/WaypointGraph.h"

#include <bit>
#include <cstdio>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>

#include "Source/ai/ObstacleMap.h"
#include "engine/io/archive.h"
#include "platform/ui/message_box.h"
#include "platform/win32/debug_output.h"

namespace {

constexpr std::size_t kNodeRecord = 14;
constexpr std::size_t kEdgeRecord = 8;
constexpr std::size_t kMaxPath = 500;
// Path entries are signed 16-bit node indices.
constexpr std::uint32_t kMaxNodes = 32767;
constexpr float kSamplesToWorld = 250.0f;

struct WaypointEdge {
    std::uint32_t target = 0;
    float cost = 0.0f;
};

template <class T>
T read_at(const std::vector<unsigned char>& bytes, std::size_t offset)
{
    T value;
    std::memcpy(&value, bytes.data() + offset, sizeof(T));
    return value;
}

// A square root estimate from the float's bit pattern: halves the exponent
// around 1.0; negative for q below 1 (the subtraction wraps on purpose).
float approx_sqrt(float q)
{
    const std::uint32_t b = std::bit_cast<std::uint32_t>(q);
    return std::bit_cast<float>(((b - 0x3F800000u) >> 1) + 0x3F800000u);
}

float approx_distance(float ax, float az, float bx, float bz)
{
    const float dx = ax - bx;
    const float dz = az - bz;
    return approx_sqrt(dx * dx + dz * dz);
}

[[noreturn]] void corrupt(const std::string& what) { throw std::runtime_error("Corrupt .wp file: " + what); }

}  // namespace

struct WaypointGraph::State {
    std::vector<WaypointNode> nodes;
    std::vector<WaypointEdge> edges;
    std::vector<WaypointNode*> open;  // binary min-heap by f, storage kept between searches
    ObstacleMap* obstacles = nullptr;

    bool sight(float ax, float az, const WaypointNode& n) const
    {
        return obstacles == nullptr || obstacles->line_clear(ax, az, n.x, n.z);
    }
    void sift_up(std::size_t i)
    {
        while (i > 0) {
            const std::size_t parent = (i - 1) / 2;
            if (!(open[parent]->f > open[i]->f)) break;
            std::swap(open[parent], open[i]);
            i = parent;
        }
    }
    WaypointNode* pop()
    {
        WaypointNode* top = open.front();
        open.front() = open.back();
        open.pop_back();
        std::size_t i = 0;
        for (;;) {
            const std::size_t l = 2 * i + 1, r = l + 1;
            std::size_t smallest = i;
            if (l < open.size() && open[l]->f < open[smallest]->f) smallest = l;
            if (r < open.size() && open[r]->f < open[smallest]->f) smallest = r;
            if (smallest == i) break;
            std::swap(open[i], open[smallest]);
            i = smallest;
        }
        return top;
    }
};

WaypointGraph::WaypointGraph() : state_(std::make_unique<State>()) {}
WaypointGraph::~WaypointGraph() = default;

void WaypointGraph::load(qrn::Archive* archive, std::pair<float, float> world_size, ObstacleMap& obstacles)
{
    if (archive == nullptr) throw std::runtime_error("missing .wp-file");
    const std::uint64_t size = archive->size();
    std::vector<unsigned char> bytes(size);
    archive->set_position(0);
    if (size > 0 && archive->checked_read(bytes.data(), static_cast<std::uint32_t>(size)) != size)
        corrupt("cut short");

    if (size < 4) corrupt("no node count");
    const std::uint32_t n = read_at<std::uint32_t>(bytes, 0);
    if (8 + kNodeRecord * std::uint64_t{n} > size)
        corrupt(std::to_string(n) + " nodes do not fit in " + std::to_string(size) + " bytes");
    if (n > kMaxNodes) corrupt(std::to_string(n) + " nodes, more than " + std::to_string(kMaxNodes));

    const float depth_samples = world_size.second * 0.004f;
    std::vector<WaypointNode> nodes(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::size_t at = 4 + kNodeRecord * i;
        WaypointNode& node = nodes[i];
        node.x = read_at<float>(bytes, at) * kSamplesToWorld;
        node.z = (depth_samples - 1.0f - read_at<float>(bytes, at + 4)) * -kSamplesToWorld;
        node.edge_count = read_at<std::int16_t>(bytes, at + 8);
        node.first_edge = read_at<std::uint32_t>(bytes, at + 10);
    }

    const std::size_t edges_at = 4 + kNodeRecord * n;
    const std::uint32_t e = read_at<std::uint32_t>(bytes, edges_at);
    const std::uint64_t expected = (size - (edges_at + 4)) / kEdgeRecord;
    if (e != expected) {
        // The nodes stay, without edges, so that a search fails cleanly.
        for (WaypointNode& node : nodes) node.edge_count = 0;
        state_->nodes = std::move(nodes);
        state_->edges.clear();
        state_->open.clear();
        state_->obstacles = &obstacles;
        char text[200];
        const auto shown = static_cast<int>(expected);
        std::snprintf(text, sizeof text,
                      "Corrupt .wp file...\n%d (%x) edges According to file size\n%d (%x) Edges according to file",
                      shown, static_cast<unsigned>(shown), static_cast<int>(e), e);
        ui::MessageBoxA(nullptr, text, "An error I am", ui::MB_OK);
        return;
    }

    for (std::uint32_t i = 0; i < n; ++i) {
        const WaypointNode& node = nodes[i];
        if (node.edge_count > 0 && std::uint64_t{node.first_edge} + node.edge_count > e)
            corrupt("node " + std::to_string(i) + " has edges beyond the " + std::to_string(e) + " in the file");
    }
    std::vector<WaypointEdge> edges(e);
    for (std::uint32_t i = 0; i < e; ++i) {
        const std::size_t at = edges_at + 4 + kEdgeRecord * i;
        edges[i].target = read_at<std::uint32_t>(bytes, at);
        edges[i].cost = read_at<float>(bytes, at + 4) * kSamplesToWorld;
        if (edges[i].target >= n)
            corrupt("edge " + std::to_string(i) + " leads to node " + std::to_string(edges[i].target) + " of " +
                    std::to_string(n));
    }
    state_->nodes = std::move(nodes);
    state_->edges = std::move(edges);
    state_->open.clear();
    state_->open.reserve(n);
    state_->obstacles = &obstacles;
    char line[64];
    std::snprintf(line, sizeof line, "graph: %d nodes, %d edges\n", static_cast<int>(n), static_cast<int>(e));
    win32::OutputDebugStringA(line);
}

bool WaypointGraph::find_path(float start_x, float start_z, float goal_x, float goal_z,
                              std::vector<std::int16_t>& path) const
{
    State& s = *state_;
    path.clear();
    constexpr int kNone = -1;
    int best_start = kNone, best_goal = kNone, fallback_start = kNone, fallback_goal = kNone;
    float best_start_d = std::numeric_limits<float>::max();
    float best_goal_d = std::numeric_limits<float>::max();
    const int count = static_cast<int>(s.nodes.size());
    for (int i = 0; i < count; ++i) {
        WaypointNode& node = s.nodes[i];
        node.flags = 0;
        const float ds = approx_distance(node.x, node.z, start_x, start_z);
        if (ds < best_start_d) {
            if (s.sight(start_x, start_z, node)) {
                best_start = i;
                best_start_d = ds;
            } else {
                fallback_start = i;
            }
        }
        const float dg = approx_distance(node.x, node.z, goal_x, goal_z);
        if (dg < best_goal_d) {
            if (s.sight(goal_x, goal_z, node)) {
                best_goal = i;
                best_goal_d = dg;
            } else {
                fallback_goal = i;
            }
        }
    }
    const int start_index = best_start != kNone ? best_start : fallback_start;
    const int goal_index = best_goal != kNone ? best_goal : fallback_goal;
    if (start_index == kNone || goal_index == kNone) return false;

    WaypointNode* const goal = &s.nodes[goal_index];
    WaypointNode* const start = &s.nodes[start_index];
    s.open.clear();
    start->parent = nullptr;
    start->g = 0.0f;
    start->f = approx_distance(start->x, start->z, goal->x, goal->z);
    start->flags |= 1;
    s.open.push_back(start);
    for (;;) {
        if (s.open.empty()) return false;
        WaypointNode* cur = s.pop();
        if (cur == goal) break;
        for (int k = 0; k < cur->edge_count; ++k) {
            const WaypointEdge& edge = s.edges[cur->first_edge + k];
            WaypointNode* nb = &s.nodes[edge.target];
            if (cur->parent != nullptr && nb == cur->parent) continue;
            const float g = edge.cost + cur->g;
            const float f = g + approx_distance(nb->x, nb->z, goal->x, goal->z);
            if ((nb->flags & 3) != 0 && f > nb->f) continue;
            nb->flags &= ~2;
            nb->g = g;
            nb->f = f;
            nb->parent = cur;
            if ((nb->flags & 1) != 0) {
                // Still open: move it up to its new place; taken out already: not put back.
                for (std::size_t j = 0; j < s.open.size(); ++j) {
                    if (s.open[j] == nb) {
                        s.sift_up(j);
                        break;
                    }
                }
            } else {
                s.open.push_back(nb);
                s.sift_up(s.open.size() - 1);
                nb->flags |= 1;
            }
        }
        cur->flags |= 2;
    }

    // The 500-entry limit also ends a parent chain that loops.
    for (const WaypointNode* n = goal; n != nullptr; n = n->parent) {
        if (path.size() == kMaxPath) {
            path.clear();
            return false;
        }
        path.push_back(static_cast<std::int16_t>(n - s.nodes.data()));
    }
    return true;
}

std::vector<qrn::Vector3> WaypointGraph::find_path(const qrn::Vector3& start, const qrn::Vector3& goal) const
{
    std::vector<std::int16_t> indices;
    std::vector<qrn::Vector3> points;
    if (!find_path(start.x, start.z, goal.x, goal.z, indices)) return points;
    for (auto i = indices.rbegin(); i != indices.rend(); ++i) {
        const WaypointNode& n = state_->nodes[*i];
        points.push_back({n.x, 0.0f, n.z});
    }
    return points;
}

const WaypointNode& WaypointGraph::node(int i) const
{
    static const WaypointNode blank;
    if (state_->nodes.empty()) return blank;
    if (i < 0 || static_cast<std::size_t>(i) >= state_->nodes.size()) return state_->nodes.front();
    return state_->nodes[i];
}

int WaypointGraph::node_count() const { return static_cast<int>(state_->nodes.size()); }
int WaypointGraph::edge_count() const { return static_cast<int>(state_->edges.size()); }
