// Private to the class-library layer: what its units share in turning design
// values and events into Qt's.
#pragma once

#include <QString>
#include <initializer_list>
#include <string>

#include "vcl/classes.h"
#include "vcl/controls.h"
#include "vcl/forms.h"

namespace vcl {

inline QString Q(const std::string& text) { return QString::fromStdString(text); }
inline std::string S(const QString& text) { return text.toStdString(); }

inline QWidget* ParentWidget(TWinControl* parent) {
    return parent == nullptr ? nullptr : parent->Widget();
}

// Design integers are 64-bit in the reader; each property takes its own range.
inline long long IntIn(const TPropValue& value, long long lo, long long hi) {
    value.AsInt();  // raises for another kind
    if (value.integer < lo || value.integer > hi)
        throw EReadError("design value " + std::to_string(value.integer) + " is out of range");
    return value.integer;
}

inline const std::string& OneOf(const TPropValue& value,
                                std::initializer_list<const char*> allowed) {
    const std::string& ident = value.AsIdent();
    for (const char* a : allowed)
        if (ident == a) return ident;
    throw EReadError("design value " + ident + " is not supported");
}

inline bool BindNotify(TNotifyEvent& slot, const std::string& handlerName,
                       const TMethodTable& methods) {
    const TNotifyEvent* handler = methods.FindNotify(handlerName);
    if (handler == nullptr) return false;
    slot = *handler;
    return true;
}

// A copy, so that a handler may rebind its own event.
inline void Fire(TNotifyEvent event, TObject* sender) {
    if (event) CallGuarded([&] { event(sender); });
}

}  // namespace vcl
