#pragma once

// What Enter does with the input line.
enum ClientMode : int {
    ModeCommand = 0,
    ModeAddress = 1,
    ModeNick = 2,
    ModeSay = 3,
    ModePassword = 4,
    ModeUserInfo = 5,
    ModeJs = 6,
    ModeLoadJs = 7,
    ModePrivate = 8, // private conversation with one user
    ModeMsgNick = 9, // msg: whom to talk to
};
