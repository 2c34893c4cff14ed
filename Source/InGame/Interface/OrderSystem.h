#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Source/InGame/Interface/HUD.h"

class CarController;

// The order menu: a small tree of labelled items that the local player walks
// with two keys, "Select Command" stepping through the current menu and
// "Issue Command" carrying out its selected item. The player first picks a
// group, then an order, which goes to the player's Team. Draws nothing. The
// HUD owns it and sets its player; main thread only.
class HUD::OrderSystem {
public:
    // What an item does when it is carried out.
    enum ActionKind : std::int32_t {
        kOpenMenu = 1,      // value: the menu that becomes current
        kIssueOrder = 2,    // value: an order code; the root becomes current
        kSelectGroup = 3,   // value: -1 every group, 0..2 alpha, beta, gamma
        kSetFormation = 4,  // value: a formation record of the player's team
    };
    struct Action {
        std::int32_t kind;
        std::int32_t value;
    };
    struct OrderMenuItem {
        std::string label;
        std::vector<Action> actions;  // carried out in this order
    };
    struct OrderMenu {
        std::string title;
        std::uint32_t id = 0;
        std::vector<std::unique_ptr<OrderMenuItem>> items;
        std::size_t selected = 0;
    };

    static constexpr std::int32_t kNoGroup = -2;

    // Builds the group menu (the root, id 0), the order menu and the order
    // sub-menus; the formation menu lists the formations of player's team
    // when player is set and belongs to one. player may be null.
    explicit OrderSystem(CarController* player);
    ~OrderSystem();
    OrderSystem(const OrderSystem&) = delete;
    OrderSystem& operator=(const OrderSystem&) = delete;

    // Once per frame: reads whether the two order controls were released in
    // this frame (nothing without a context) and passes that to on_keys.
    void update();
    // One frame's key releases: stepping first, then carrying out.
    void on_keys(bool select_released, bool issue_released);

    // Gives order code to the chosen group of the player's team; without a
    // player or team nothing, before any group choice a debug line.
    void issue_order(std::int32_t code);
    // Applies formation record index of the player's team; nothing without one.
    void set_formation(std::int32_t index);

    // The id of the menu titled title, made empty when there is none yet.
    std::uint32_t create_menu(const std::string& title);
    // Adds the order item name to menu; a line feed in name splits it into a
    // sub-menu and the rest, and code 12 opens the formation menu.
    void add_order(const std::string& name, std::uint32_t menu, std::int32_t code);

    // The menu of that id; throws std::out_of_range for an unknown id.
    const OrderMenu& menu(std::uint32_t id) const { return *menus_.at(id); }
    std::uint32_t current_menu() const { return current_menu_; }
    std::int32_t selected_group() const { return selected_group_; }

    // The driver whose team receives the orders, or null.
    CarController* player() const { return player_; }
    // Makes player the one whose team receives the orders. A player lists
    // its team's formations in the formation menu (none without a team);
    // null (the player died) keeps the menu as it is, its orders dropped.
    void set_player(CarController* player);

private:
    OrderMenu& menu_at(std::uint32_t id) { return *menus_.at(id); }
    OrderMenuItem& add_item(std::uint32_t menu, const std::string& label);
    void add_action(std::uint32_t menu, const std::string& label, std::int32_t kind, std::int32_t value);
    void add_formations(std::uint32_t menu);
    void refill_formations();
    void carry_out(OrderMenu& menu);

    CarController* player_ = nullptr;
    std::optional<std::uint32_t> formation_menu_;  // the menu the formation order opens
    std::map<std::uint32_t, std::unique_ptr<OrderMenu>> menus_;
    std::uint32_t current_menu_ = 0;
    std::int32_t selected_group_ = kNoGroup;
    std::uint32_t next_menu_id_ = 0;
};
