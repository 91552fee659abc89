// The open-file dialog.
#pragma once

#include <functional>
#include <string>

#include "vcl/classes.h"

namespace vcl {

// Modal open-file dialog; the operator may name a file that does not exist.
class TOpenDialog : public TComponent {
public:
    explicit TOpenDialog(TComponent* owner);
    // True when the operator confirmed; FileName is then the full path.
    bool Execute();
    std::string FileName() const { return fileName_; }
    void SetFileName(const std::string& name) { fileName_ = name; }
    bool SetProperty(const std::string& name, const TPropValue& value) override;

    // Tests answer the dialog in place of an operator: the hook gets the
    // current FileName and returns whether it confirmed.
    using ExecuteHook = std::function<bool(std::string& fileName)>;
    static void SetExecuteHook(ExecuteHook hook);

private:
    std::string fileName_;
};

}  // namespace vcl
