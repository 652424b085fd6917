#pragma once
// The screens layer's side of the window layer's form access (runtime/win/form_access.h).

// Installs action dispatch, form switching, the current form, control colours and the reset of the
// form tables into the window layer (at start; again is harmless).
void screens_install_form_access();
