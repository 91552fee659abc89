// Components, events, design values and string lists of the class library.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "vcl/sysutils.h"

namespace vcl {

// A form description that cannot be read or names something unknown.
class EReadError : public Exception {
public:
    using Exception::Exception;
};

class TObject {
public:
    virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject* Sender)>;

enum class TCloseAction { caNone, caHide, caFree, caMinimize };
using TCloseEvent = std::function<void(TObject* Sender, TCloseAction& Action)>;

// One design value of a form description.
struct TPropValue {
    enum class Kind { Integer, String, Identifier, Set, List };
    Kind kind = Kind::Integer;
    long long integer = 0;
    std::string text;                // String and Identifier
    std::vector<std::string> items;  // Set (identifiers) and List (strings)

    // Each raises EReadError when the value is of another kind.
    int AsInt() const;
    const std::string& AsString() const;
    bool AsBool() const;  // the identifiers True and False
    const std::string& AsIdent() const;
};

// Handlers of a form, by the names that its description binds.
class TMethodTable {
public:
    void Add(const std::string& name, TNotifyEvent handler) { notify_[name] = std::move(handler); }
    void Add(const std::string& name, TCloseEvent handler) { close_[name] = std::move(handler); }
    const TNotifyEvent* FindNotify(const std::string& name) const;
    const TCloseEvent* FindClose(const std::string& name) const;

private:
    std::map<std::string, TNotifyEvent> notify_;
    std::map<std::string, TCloseEvent> close_;
};

class TComponent : public TObject {
public:
    explicit TComponent(TComponent* owner);
    ~TComponent() override;  // destroys the owned components, newest first
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    std::string Name;
    TComponent* Owner() const { return owner_; }
    TComponent* FindComponent(const std::string& name) const;
    int ComponentCount() const { return static_cast<int>(components_.size()); }
    TComponent* Components(int index) const { return components_.at(index); }

    // One design value; false when the class has no such property.
    virtual bool SetProperty(const std::string& name, const TPropValue& value);
    // One design event ("OnClick", ...) bound to a handler of the form; false
    // when the class has no such event or the handler has the wrong form.
    virtual bool SetEvent(const std::string& name, const std::string& handlerName,
                          const TMethodTable& methods);
    // Called once every design value of the form has been set.
    virtual void Loaded() {}

private:
    TComponent* owner_;
    std::vector<TComponent*> components_;
};

// A list of lines, as a memo's Lines.
class TStrings {
public:
    virtual ~TStrings() = default;
    virtual int Count() const = 0;
    virtual std::string Strings(int index) const = 0;
    virtual void Add(const std::string& line) = 0;
    virtual void Delete(int index) = 0;
    virtual void Clear() = 0;
};

}  // namespace vcl
