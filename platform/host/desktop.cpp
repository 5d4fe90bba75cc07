/*
 * Holds the installed Desktop, null until one is set, and a depth count that keeps nested
 * ModalDialogScopes modal until the last ends.
 */
#include "platform/host/desktop.h"

namespace velto::host {
namespace {

Desktop* installed = nullptr;
int modal_dialogs = 0;

} // namespace

Desktop* desktop()
{
    return installed;
}

void set_desktop(Desktop* desktop)
{
    installed = desktop;
}

ModalDialogScope::ModalDialogScope()
{
    ++modal_dialogs;
}

ModalDialogScope::~ModalDialogScope()
{
    --modal_dialogs;
}

bool in_modal_dialog()
{
    return modal_dialogs > 0;
}

} // namespace velto::host
