// The form reader: the text of a form description, its objects, and the
// components made from them.
#include <map>

#include "vcl/cspin.h"
#include "vcl/dialogs.h"
#include "vcl/extctrls.h"
#include "vcl/forms.h"
#include "vcl/memo.h"
#include "vcl/stdctrls.h"

namespace vcl {
namespace {

// One "name = value" pair of an object, with the line it starts on so that errors can name the
// place.
struct Property {
    std::string name;
    TPropValue value;
    int line = 0;
};

// One parsed object: its line is where the word "object" stands, and its properties and nested
// objects keep the order they were read in.
struct ObjectText {
    std::string name;
    std::string className;
    int line = 0;
    std::vector<Property> properties;
    std::vector<ObjectText> children;
};

// Recursive descent over text_, with pos_ as the read position and line_ as the current line;
// newlines are counted only in SkipSpace, which holds because a quoted string fails on a newline.
class Parser {
public:
    // A leading UTF-8 byte order mark is stepped over so that it is not read as the start of the
    // first word.
    explicit Parser(std::string_view text) : text_(text) {
        if (text_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;
    }

    // Exactly one top-level object is read; anything but whitespace after its "end" fails.
    ObjectText ReadForm() {
        ObjectText form = ReadObject();
        SkipSpace();
        if (pos_ < text_.size()) Fail("text after the end of the form");
        return form;
    }

private:
    // The line reported is line_ at the moment of failure, which is the line of the offending
    // token whenever SkipSpace ran just before.
    [[noreturn]] void Fail(const std::string& what) const {
        throw EReadError("form description, line " + std::to_string(line_) + ": " + what);
    }

    // Returns '\0' at the end of the text, which matches none of the characters tested for, so
    // every check fails there and every scanning loop stops.
    char Peek() const { return pos_ < text_.size() ? text_[pos_] : '\0'; }

    // Blanks, tabs, carriage returns and newlines are skipped; there is no comment syntax.
    void SkipSpace() {
        for (; pos_ < text_.size(); ++pos_) {
            const char c = text_[pos_];
            if (c == '\n')
                ++line_;
            else if (c != ' ' && c != '\t' && c != '\r')
                break;
        }
    }

    // Only ASCII letters and the underscore may start a name; digits may follow but not lead.
    static bool IsIdentStart(char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
    }
    static bool IsDigit(char c) { return c >= '0' && c <= '9'; }

    // The argument only names what was expected in the error message; the name ends at the first
    // character that is not a letter, digit or underscore.
    std::string Ident(const char* what) {
        SkipSpace();
        if (!IsIdentStart(Peek())) Fail(std::string("expected ") + what);
        const std::size_t start = pos_;
        while (IsIdentStart(Peek()) || IsDigit(Peek())) ++pos_;
        return std::string(text_.substr(start, pos_ - start));
    }

    // Property names: Font.Height, Items.Strings.
    std::string DottedIdent() {
        std::string name = Ident("a property name");
        while (Peek() == '.') {
            ++pos_;
            name += '.' + Ident("a property name after the full stop");
        }
        return name;
    }

    void Expect(char c) {
        SkipSpace();
        if (Peek() != c) Fail(std::string("expected '") + c + "'");
        ++pos_;
    }

    // Reads "object Name: Class", then properties and nested objects in any order up to "end".
    // Each word is read once to tell which it is, and pos_ is then rewound to mark. line_ needs no
    // rewind because SkipSpace has already run, so Ident crosses no newline.
    ObjectText ReadObject() {
        SkipSpace();
        ObjectText object;
        object.line = line_;
        if (Ident("'object'") != "object") Fail("expected 'object'");
        object.name = Ident("an object name");
        Expect(':');
        object.className = Ident("a class name");
        for (;;) {
            SkipSpace();
            // Running out of text inside an object fails here, naming the object that lacks its
            // "end".
            if (pos_ >= text_.size()) Fail("missing 'end' of " + object.name);
            const std::size_t mark = pos_;
            const int line = line_;
            const std::string word = Ident("a property, an object or 'end'");
            if (word == "end") break;
            if (word == "object") {
                // Rewound so that the nested ReadObject reads "object" itself and records its own
                // line.
                pos_ = mark;
                object.children.push_back(ReadObject());
                continue;
            }
            // Rewound because Ident stops at a full stop, and DottedIdent must read the whole
            // dotted name again.
            pos_ = mark;
            Property property;
            property.line = line;
            property.name = DottedIdent();
            Expect('=');
            property.value = ReadValue();
            object.properties.push_back(std::move(property));
        }
        return object;
    }

    // The kind of value is chosen by its first character: a sign or digit gives an integer, a
    // quote or # a string, [ a set of names, ( a list of strings, and a letter a bare identifier
    // such as True.
    TPropValue ReadValue() {
        SkipSpace();
        TPropValue value;
        const char c = Peek();
        if (c == '-' || c == '+' || IsDigit(c)) {
            value.kind = TPropValue::Kind::Integer;
            value.integer = ReadInteger();
        } else if (c == '\'' || c == '#') {
            value.kind = TPropValue::Kind::String;
            value.text = ReadString();
        } else if (c == '[') {
            value.kind = TPropValue::Kind::Set;
            ++pos_;
            SkipSpace();
            // An empty set "[]" gives no items; otherwise names are separated by commas.
            if (Peek() != ']') {
                value.items.push_back(Ident("a set element"));
                for (SkipSpace(); Peek() == ','; SkipSpace()) {
                    ++pos_;
                    value.items.push_back(Ident("a set element"));
                }
            }
            Expect(']');
        } else if (c == '(') {
            value.kind = TPropValue::Kind::List;
            ++pos_;
            // List strings stand side by side with no separator. At the end of the text Peek gives
            // '\0' and the check fails, so the ++pos_ below always consumes a real ')'.
            for (SkipSpace(); Peek() != ')'; SkipSpace()) {
                if (Peek() != '\'' && Peek() != '#') Fail("expected a string in the list");
                value.items.push_back(ReadString());
            }
            ++pos_;
        } else if (IsIdentStart(c)) {
            value.kind = TPropValue::Kind::Identifier;
            value.text = Ident("a value");
        } else {
            Fail("expected a value");
        }
        return value;
    }

    // Accepts magnitudes up to 0xFFFFFFFF with either sign, so "-4294967295" is read and
    // "4294967296" fails on its last digit. A letter or full stop right after the digits, as in
    // "12px" or "1.5", fails as well.
    long long ReadInteger() {
        const bool negative = Peek() == '-';
        if (Peek() == '-' || Peek() == '+') ++pos_;
        if (!IsDigit(Peek())) Fail("expected digits");
        long long magnitude = 0;
        for (; IsDigit(Peek()); ++pos_) {
            magnitude = magnitude * 10 + (Peek() - '0');
            // The check after each digit keeps magnitude below ten times the limit, far inside
            // long long, so the loop cannot overflow.
            if (magnitude > 0xFFFFFFFFLL) Fail("number out of range");
        }
        if (IsIdentStart(Peek()) || Peek() == '.') Fail("not an integer");
        return negative ? -magnitude : magnitude;
    }

    // 'quoted' parts ('' is a quote) and #code characters, side by side;
    // pieces joined with + may go on on the next line.
    std::string ReadString() {
        std::string text;
        for (;;) {
            if (Peek() == '\'') {
                // A doubled quote steps over its first quote and appends the second, so 'it''s'
                // gives it's; a lone quote ends the piece.
                for (++pos_;; ++pos_) {
                    // A quoted piece may not cross a line; only pieces joined by + may do so.
                    if (pos_ >= text_.size() || Peek() == '\n') Fail("unterminated string");
                    if (Peek() == '\'') {
                        if (pos_ + 1 < text_.size() && text_[pos_ + 1] == '\'')
                            ++pos_;
                        else
                            break;
                    }
                    text += Peek();
                }
                ++pos_;
            } else if (Peek() == '#') {
                ++pos_;
                if (!IsDigit(Peek())) Fail("expected a character code after #");
                // Decimal code: above 0x10FFFF fails digit by digit, and surrogate codes fail
                // after the loop, so AppendUtf8 only gets valid code points. 'ab'#65 gives abA.
                long code = 0;
                for (; IsDigit(Peek()); ++pos_) {
                    code = code * 10 + (Peek() - '0');
                    if (code > 0x10FFFF) Fail("character code out of range");
                }
                if (code >= 0xD800 && code <= 0xDFFF) Fail("character code out of range");
                AppendUtf8(text, static_cast<char32_t>(code));
            } else {
                // Neither a quote nor #: whitespace is skipped to look for a +. Without one, both
                // pos_ and line_ are restored, since SkipSpace may have counted newlines that the
                // caller will skip again.
                const std::size_t mark = pos_;
                const int line = line_;
                SkipSpace();
                if (Peek() != '+') {
                    pos_ = mark;
                    line_ = line;
                    return text;
                }
                ++pos_;
                SkipSpace();
                // A + must be followed by another quoted piece or #code.
                if (Peek() != '\'' && Peek() != '#') Fail("expected a string after +");
            }
        }
    }

    // Encodes a code point in one to four bytes. For 0xE9, under 0x800: 0xC0 | (0xE9 >> 6) = 0xC3,
    // then 0x80 | 0x29 = 0xA9.
    static void AppendUtf8(std::string& out, char32_t c) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }

    // A view only: the text given to the constructor must outlive the parser.
    std::string_view text_;
    std::size_t pos_ = 0;
    int line_ = 1;
};

// A factory that builds T with both its owner and its parent control.
template <class T>
TComponentFactory Visual() {
    return
        [](TComponent* owner, TWinControl* parent) -> TComponent* { return new T(owner, parent); };
}

// A factory for components that take only an owner; the parent is dropped.
template <class T>
TComponentFactory NonVisual() {
    return [](TComponent* owner, TWinControl*) -> TComponent* { return new T(owner); };
}

// A function-local static, so the table is built on first use, including a first use from
// RegisterComponentClass.
std::map<std::string, TComponentFactory>& Classes() {
    static std::map<std::string, TComponentFactory> classes{
        {"TLabel", Visual<TLabel>()},
        {"TButton", Visual<TButton>()},
        {"TEdit", Visual<TEdit>()},
        {"TMemo", Visual<TMemo>()},
        {"TCheckBox", Visual<TCheckBox>()},
        {"TRadioButton", Visual<TRadioButton>()},
        {"TGroupBox", Visual<TGroupBox>()},
        {"TRadioGroup", Visual<TRadioGroup>()},
        {"TCSpinEdit", Visual<TCSpinEdit>()},
        {"TTimer", NonVisual<TTimer>()},
        {"TOpenDialog", NonVisual<TOpenDialog>()},
    };
    return classes;
}

// Gives the prefix "form description, line N, what: ", to which each error appends its reason.
std::string At(int line, const std::string& what) {
    return "form description, line " + std::to_string(line) + ", " + what + ": ";
}

// Points into the parsed tree and at a made component; valid only while Build's root and the
// components live.
struct PendingEvent {
    TComponent* component;
    const Property* property;
};

// Names longer than "On" that begin with it are deferred as events. Every other property must be
// taken by SetProperty, and an EReadError from a setter is thrown again with the object, property
// and line in front.
void SetProperties(TComponent& component, const ObjectText& object,
                   std::vector<PendingEvent>& events) {
    for (const Property& p : object.properties) {
        if (p.name.size() > 2 && p.name.compare(0, 2, "On") == 0) {
            events.push_back({&component, &p});
            continue;
        }
        const std::string where = At(p.line, object.name + "." + p.name);
        bool known = false;
        try {
            known = component.SetProperty(p.name, p.value);
            // Where a non-visual component lay on the designer's form.
            if (!known && dynamic_cast<TControl*>(&component) == nullptr &&
                (p.name == "Left" || p.name == "Top")) {
                // The value is read with AsInt and the result discarded, so an EReadError from
                // AsInt is reported with this property's place.
                p.value.AsInt();
                known = true;
            }
        } catch (const EReadError& e) {
            throw EReadError(where + e.Message());
        }
        if (!known) throw EReadError(where + "no such property of " + object.className);
    }
}

// Depth first: each child is made, named, given its properties and font, and then its own
// children. created gets parents before their children, which is the order Loaded later runs in.
void CreateChildren(TForm& form, TComponent& holder, const ObjectText& object,
                    std::vector<TComponent*>& created, std::vector<PendingEvent>& events) {
    for (const ObjectText& child : object.children) {
        const std::string where = At(child.line, child.name);
        auto* parent = dynamic_cast<TWinControl*>(&holder);
        // Only a TWinControl may hold children; a child under any other component fails here.
        if (parent == nullptr) throw EReadError(where + object.name + " cannot hold components");
        const auto factory = Classes().find(child.className);
        if (factory == Classes().end())
            throw EReadError(where + "unknown class " + child.className);
        // Names are unique across the whole form, including the form's own name, whatever the
        // nesting.
        if (form.FindComponent(child.name) != nullptr || child.name == form.Name)
            throw EReadError(where + "a component of this name exists already");
        // The owner is always the form; only the parent follows the nesting.
        TComponent* component = factory->second(&form, parent);
        component->Name = child.name;
        created.push_back(component);
        SetProperties(*component, child, events);
        // In its font before its own controls are made: Qt measures some of
        // them as they are made, and the default font would be a face looked
        // up for nothing.
        if (auto* control = dynamic_cast<TControl*>(component)) control->ApplyFont();
        CreateChildren(form, *component, child, created, events);
    }
}

}  // namespace

// Replaces any entry of the same name, so a registered class may take the place of a built-in one.
void RegisterComponentClass(const std::string& className, TComponentFactory factory) {
    Classes()[className] = std::move(factory);
}

// The whole text is parsed before any component is made, so a syntax error leaves no components
// behind. Then the form takes its properties and font, children are made, every component gets
// Loaded, events are bound and the tab order is applied.
void TForm::Build() {
    const ObjectText root = Parser(description_).ReadForm();
    Name = root.name;
    // The form is first in created, so it gets Loaded before its components.
    std::vector<TComponent*> created{this};
    std::vector<PendingEvent> events;
    SetProperties(*this, root, events);
    ApplyFont();
    CreateChildren(*this, *this, root, created, events);
    for (TComponent* component : created) component->Loaded();
    // Bound last, so that no design value sets off a handler.
    for (const PendingEvent& e : events) {
        const Property& p = *e.property;
        const std::string where = At(p.line, e.component->Name + "." + p.name);
        // A handler must be a bare name; it must exist among the notify or close methods, and
        // SetEvent then decides whether the event exists and the method's kind fits it.
        if (p.value.kind != TPropValue::Kind::Identifier)
            throw EReadError(where + "the handler must be named");
        const std::string& handler = p.value.text;
        if (Methods.FindNotify(handler) == nullptr && Methods.FindClose(handler) == nullptr)
            throw EReadError(where + "the window has no handler " + handler);
        if (!e.component->SetEvent(p.name, handler, Methods))
            throw EReadError(where + "no such event, or " + handler + " does not fit it");
    }
    ApplyTabOrder();
}

}  // namespace vcl
