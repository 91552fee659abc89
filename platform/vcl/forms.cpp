#include "vcl/forms.h"
