// Field builders shared by the 8051 option dialogs.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "catalogue/current_device.h"
#include "options/forms/option_form.h"

namespace fennick::mcs51opt {

using Items = std::vector<std::string>;
using Rule = std::function<bool()>;

inline FieldDesc Field(std::string label, Store store, FieldWidget widget, std::uint32_t mask = 0, Items items = {},
                       std::string group = {}, Rule visible = {}) {
    FieldDesc f;
    f.label = std::move(label);
    f.store = std::move(store);
    f.widget = widget;
    f.mask = mask;
    f.items = std::move(items);
    f.group = std::move(group);
    f.visible = std::move(visible);
    return f;
}
inline FieldDesc Choice(std::string label, Store store, std::uint32_t mask, Items items, std::string group = {},
                        Rule visible = {}) {
    return Field(std::move(label), std::move(store), FieldWidget::Choice, mask, std::move(items), std::move(group),
                 std::move(visible));
}
inline FieldDesc Radio(std::string label, Store store, Items items, std::string group = {}, Rule visible = {}) {
    return Field(std::move(label), std::move(store), FieldWidget::Radio, 0, std::move(items), std::move(group),
                 std::move(visible));
}
// Hexadecimal byte (or word) edit: short entries take leading zeros.
inline FieldDesc Hex(std::string label, Store store, std::uint32_t max, std::string group = {}, Rule visible = {}) {
    FieldDesc f =
        Field(std::move(label), std::move(store), FieldWidget::HexEdit, 0, {}, std::move(group), std::move(visible));
    f.max = max;
    return f;
}
inline FieldDesc Check(std::string label, Store store, std::uint32_t mask, std::string group = {}, Rule visible = {}) {
    return Field(std::move(label), std::move(store), FieldWidget::Check, mask, {}, std::move(group),
                 std::move(visible));
}

// The field with the object names of its widget and of the label beside it.
inline FieldDesc Named(FieldDesc f, std::string name, std::string labelName = {}) {
    f.name = std::move(name);
    f.labelName = std::move(labelName);
    return f;
}

inline Rule SubIs(std::initializer_list<int> subs) {
    std::vector<int> v(subs);
    return [v] {
        for (int s : v)
            if (SubAlgo == s) return true;
        return false;
    };
}
inline Rule AlgoIs(std::initializer_list<std::uint32_t> algos) {
    std::vector<std::uint32_t> v(algos);
    return [v] {
        for (auto a : v)
            if (CurDev.Algo == a) return true;
        return false;
    };
}
inline Rule Both(Rule a, Rule b) {
    return [a, b] { return a() && b(); };
}

inline const Items kZeroOne{"0", "1"};
inline const Items kDisabledEnabled{"Disabled", "Enabled"};
inline const Items kEnableDisable{"Enable", "Disable"};

}  // namespace fennick::mcs51opt
