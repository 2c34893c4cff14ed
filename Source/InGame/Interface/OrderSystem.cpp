#include "Source/InGame/Interface/OrderSystem.h"

#include "Source/GameWorld/Team.h"
#include "Source/InGame/Core/CarController.h"
#include "Source/InGame/Core/TeamMember.h"
#include "Source/Shell/context.h"
#include "Source/Shell/key_actions.h"
#include "engine/input/virtual_device.h"
#include "platform/win32/debug_output.h"

namespace {

struct GroupEntry {
    const char* name;
    std::int32_t value;
};
constexpr GroupEntry kGroups[] = {{"ALL", -1}, {"ALPHA", 0}, {"BETA", 1}, {"GAMMA", 2}};

struct OrderEntry {
    const char* name;
    std::int32_t code;
};
constexpr std::int32_t kFormationOrder = 12;
constexpr OrderEntry kOrders[] = {
    {"ATTACK\nMY TARGET", 5}, {"ATTACK\nANY TARGET", 4}, {"DEFEND\nME", 8}, {"DEFEND\nMY TARGET", 6},
    {"SCATTER", 14},          {"FLEE", 13},              {"HALT", 2},       {"FORMATION", kFormationOrder},
};

Team* team_of(CarController* player)
{
    auto* member = dynamic_cast<TeamMember*>(player);
    return member != nullptr ? member->team() : nullptr;
}

bool released(Context& context, std::int32_t action)
{
    const qrn::InputHub::VirtualDevice* control = context.controll(action);
    return control != nullptr && control->was_released();
}

}  // namespace

HUD::OrderSystem::OrderSystem(CarController* player) : player_(player)
{
    const std::uint32_t root = create_menu("GROUP");
    for (const GroupEntry& group : kGroups) {
        add_item(root, group.name);
        add_action(root, group.name, kSelectGroup, group.value);
        const std::uint32_t orders = create_menu("ORDER");
        add_action(root, group.name, kOpenMenu, static_cast<std::int32_t>(orders));
    }
    const std::uint32_t orders = create_menu("ORDER");
    for (const OrderEntry& order : kOrders) add_order(order.name, orders, order.code);
}

HUD::OrderSystem::~OrderSystem() = default;

void HUD::OrderSystem::set_player(CarController* player)
{
    player_ = player;
    // The HUD makes the menus before the map has spawned the player, so the
    // formation menu is filled again from the team of each new player.
    if (player_ != nullptr) refill_formations();
}

void HUD::OrderSystem::update()
{
    Context* context = Context::instance();
    if (context == nullptr) return;
    const bool select = released(*context, key_action::select_command);
    const bool issue = released(*context, key_action::issue_command);
    on_keys(select, issue);
}

void HUD::OrderSystem::on_keys(bool select_released, bool issue_released)
{
    if (select_released) {
        OrderMenu& current = menu_at(current_menu_);
        ++current.selected;
        if (current.selected >= current.items.size()) current.selected = 0;
    }
    if (issue_released) carry_out(menu_at(current_menu_));
}

void HUD::OrderSystem::carry_out(OrderMenu& menu)
{
    if (menu.items.empty()) {
        // Nothing leads out of an empty menu (the formation menu of a team
        // without formations): go back to the root instead of trapping the player.
        current_menu_ = 0;
        menu.selected = 0;
        return;
    }
    if (menu.selected >= menu.items.size()) return;
    // Copied: an action may not change the items, but keep the loop independent of them.
    const std::vector<Action> actions = menu.items[menu.selected]->actions;
    for (const Action& action : actions) {
        switch (action.kind) {
        case kOpenMenu:
            current_menu_ = static_cast<std::uint32_t>(action.value);
            menu.selected = 0;
            break;
        case kIssueOrder:
            issue_order(action.value);
            current_menu_ = 0;
            menu.selected = 0;
            break;
        case kSelectGroup:
            selected_group_ = action.value;
            break;
        case kSetFormation:
            set_formation(action.value);
            break;
        default:
            break;
        }
    }
}

void HUD::OrderSystem::issue_order(std::int32_t code)
{
    if (player_ == nullptr) return;
    if (selected_group_ == kNoGroup) {
        win32::OutputDebugStringA("HUD::OrderSystem::issue_order::Team not set.\n");
        return;
    }
    Team* team = team_of(player_);
    if (team == nullptr) return;
    // The chosen group receives the order; the menu's orders take no argument.
    team->order(code, -1, selected_group_, true);
}

void HUD::OrderSystem::set_formation(std::int32_t index)
{
    if (Team* team = team_of(player_)) team->set_formation(index, false);
}

std::uint32_t HUD::OrderSystem::create_menu(const std::string& title)
{
    for (const auto& [id, menu] : menus_)
        if (menu->title == title) return id;
    auto menu = std::make_unique<OrderMenu>();
    menu->title = title;
    menu->id = next_menu_id_;
    menus_.emplace(next_menu_id_, std::move(menu));
    return next_menu_id_++;
}

HUD::OrderSystem::OrderMenuItem& HUD::OrderSystem::add_item(std::uint32_t menu, const std::string& label)
{
    auto item = std::make_unique<OrderMenuItem>();
    item->label = label;
    OrderMenuItem& added = *item;
    menu_at(menu).items.push_back(std::move(item));
    return added;
}

void HUD::OrderSystem::add_action(std::uint32_t menu, const std::string& label, std::int32_t kind,
                                  std::int32_t value)
{
    for (auto& item : menu_at(menu).items)
        if (item->label == label) item->actions.push_back(Action{kind, value});
}

void HUD::OrderSystem::add_order(const std::string& name, std::uint32_t menu, std::int32_t code)
{
    const std::size_t split = name.find('\n');
    if (split != std::string::npos) {
        const std::string head = name.substr(0, split);
        const std::uint32_t sub = create_menu(head);
        bool present = false;
        for (const auto& item : menu_at(menu).items) present = present || item->label == head;
        if (!present) {
            add_item(menu, head);
            add_action(menu, head, kOpenMenu, static_cast<std::int32_t>(sub));
        }
        add_order(name.substr(split + 1), sub, code);
        return;
    }
    win32::OutputDebugStringA(name + "\n");
    add_item(menu, name);
    if (code == kFormationOrder) {
        const std::uint32_t formations = create_menu(name);
        add_action(menu, name, kOpenMenu, static_cast<std::int32_t>(formations));
        formation_menu_ = formations;
        add_formations(formations);
    } else {
        add_action(menu, name, kIssueOrder, code);
    }
}

void HUD::OrderSystem::refill_formations()
{
    if (!formation_menu_) return;
    OrderMenu& menu = menu_at(*formation_menu_);
    menu.items.clear();
    menu.selected = 0;
    add_formations(*formation_menu_);
}

void HUD::OrderSystem::add_formations(std::uint32_t menu)
{
    Team* team = team_of(player_);
    if (team == nullptr) return;
    const auto& formations = team->formations();
    for (std::size_t j = 0; j < formations.size(); ++j) {
        OrderMenuItem& item = add_item(menu, formations[j].name);
        item.actions.push_back(Action{kSetFormation, static_cast<std::int32_t>(j)});
        item.actions.push_back(Action{kIssueOrder, kFormationOrder});
    }
}
