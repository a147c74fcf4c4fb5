#pragma once

namespace Sorvan {

// The ids of the game's dialogs. At most one dialog of an id is open: showing another replaces it, and
// every answer reaches its handler with the id, so an id names one question.
enum DialogId : int {
    kMessageDialog = 0,         // a message with one button (errors, notices)
    kNewUserDialog = 1,         // the welcome: name the first or a new player
    kRenameUserDialog = 2,      // a new name for the current player
    kDeleteUserDialog = 3,      // "DELETE USER?"
    kUserListDialog = 4,        // the player list
    kNewProfileDialog = 5,      // the main menu's offer of a new profile for a signed-in account
    kSwitchProfileDialog = 6,   // the main menu's offer to switch to the account's profile
    kShutdownClosesDialog = 8,  // nothing in the game opens it; the shutdown still closes it
    kSaveVideoDialog = 9,       // while open, a finished replay video is saved to the desktop
    kReportRetryDialog = 16,    // a score report failed: retry or go offline
    kReportNewGameDialog = 17,  // a score report failed: a new game or go offline
    kTipDialog = 18,            // the board's tips and the boost prompt
    kHelpDialog = 19,           // how to play
    kLoginDialog = 20,          // the log-in texts handed to the social page
    kOptionsDialog = 21,        // the options, in a game the board's menu
    kResetDialog = 22,          // the board's restart question
    kBadgeAwardDialog = 23,     // the badges awarded by a game
    kOptionQuestionDialog = 24, // an option change that needs a yes
    kGoOfflineDialog = 25,      // "Go Offline?" after a network error
    kConnectingDialog = 26,     // the wait for the log-in page
    kNotConnectedDialog = 27,   // "NOT CONNECTED": sign in or not
    kQuitDialog = 33,           // the main menu's quit question
    kRankBarDialog = 34,        // the rank bar after a game that raised the rank
    kVersionErrorDialog = 36,   // the client is out of date: quit, or go offline
    kOnlineModeDialog = 37,     // the online mode question
};

} // namespace Sorvan
