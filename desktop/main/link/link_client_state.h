#pragma once

// Where the desktop program's link to the daemon stands; the main window
// shows it. The numbers are those the window has always used.
enum LinkClientState : int {
    lcLoggedIn = 0,           // the daemon accepted the password; status arrives
    lcConnecting = 1,         // a connection attempt or the login is under way
    lcPasswordWanted = 2,     // connected; the daemon asked for the password
    lcRefused = 3,            // the daemon refused the password (kept after it hangs up)
    lcHostNotFound = 4,       // the host name does not resolve
    lcDisconnected = 5,       // no connection (initial state)
    lcConnectionRefused = 6,  // nobody listens on the port (daemon not running)
};
