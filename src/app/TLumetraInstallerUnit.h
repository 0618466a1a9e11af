#pragma once

// The installer start ("-install"): prepares the user data folder and shows no window.
// First every data file the program ships (the catalogue files and the three empty templates) is
// copied from the program's data folder into the user data folder where it is missing; then each of
// favourites, history and user stations is made from its empty template only when the user has none,
// and the template is deleted. Nothing the user has is ever overwritten; failures are ignored.
void RunInstallerStart();
