#pragma once

#include <memory>

class TLumetraUpdateOfferDialog;

// The program's start-up routine. The first argument tells the kind of start: "-reboot" (exactly)
// waits until the previous instance has ended and then starts ordinarily; "-install" (any case)
// prepares the user's data files and ends; anything else is an ordinary start, which hands over to a
// running instance when there is one, and otherwise checks the program's files, creates the windows
// and runs the message loop. The update check's offers are shown over the windows while they exist
// (updateOfferDialog, which may be null). Returns the process exit code.
int RunKolvena(int argc, char** argv, const std::shared_ptr<TLumetraUpdateOfferDialog>& updateOfferDialog);
