/*
 * Makes the empty button handler known to reflection by name.
 */
#include "platform/OnClick.h"

#include "engine/core/FieldTypes.h"

namespace prowl {

PROWL_COMPONENT(OnClick) { r.method<&OnClick::OnBtnClick>("OnBtnClick"); }

}  // namespace prowl
