/*
 * Converts design values to the kind a property asks for, raising EReadError on any other kind,
 * and looks up a form's handlers by name. Each component joins its owner's list when made and
 * leaves it when destroyed, so destroying an owner destroys all it owns. The base SetProperty and
 * SetEvent accept no name, so a subclass handles its own and falls back to them.
 */
#include "vcl/classes.h"

#include <algorithm>

namespace vcl {

namespace {
[[noreturn]] void WrongKind(const char* expected) {
    throw EReadError(std::string("design value is not ") + expected);
}
}  // namespace

int TPropValue::AsInt() const {
    if (kind != Kind::Integer) WrongKind("an integer");
    return static_cast<int>(integer);
}

const std::string& TPropValue::AsString() const {
    if (kind != Kind::String) WrongKind("a string");
    return text;
}

bool TPropValue::AsBool() const {
    // Only the identifiers True and False count; the string "True" or any other identifier raises.
    if (kind == Kind::Identifier && text == "True") return true;
    if (kind == Kind::Identifier && text == "False") return false;
    WrongKind("True or False");
}

const std::string& TPropValue::AsIdent() const {
    if (kind != Kind::Identifier) WrongKind("an identifier");
    return text;
}

const TNotifyEvent* TMethodTable::FindNotify(const std::string& name) const {
    auto it = notify_.find(name);
    return it == notify_.end() ? nullptr : &it->second;
}

const TCloseEvent* TMethodTable::FindClose(const std::string& name) const {
    auto it = close_.find(name);
    return it == close_.end() ? nullptr : &it->second;
}

TComponent::TComponent(TComponent* owner) : owner_(owner) {
    if (owner_ != nullptr) owner_->components_.push_back(this);
}

TComponent::~TComponent() {
    // Each child leaves the list and loses its owner before it is deleted, so its own destructor
    // does not search this list while it is being emptied.
    while (!components_.empty()) {
        TComponent* last = components_.back();
        components_.pop_back();
        last->owner_ = nullptr;
        delete last;
    }
    // A component deleted on its own leaves its owner's list, so the owner does not delete it a
    // second time.
    if (owner_ != nullptr) {
        auto& siblings = owner_->components_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
}

// Searches only the directly owned components, in creation order, so with duplicate names the
// first one made wins.
TComponent* TComponent::FindComponent(const std::string& name) const {
    for (TComponent* c : components_)
        if (c->Name == name) return c;
    return nullptr;
}

bool TComponent::SetProperty(const std::string&, const TPropValue&) { return false; }

bool TComponent::SetEvent(const std::string&, const std::string&, const TMethodTable&) {
    return false;
}

}  // namespace vcl
