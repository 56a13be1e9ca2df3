#pragma once

// Codes of the application messages with which windows talk on the GUI thread. Every one is
// handled before Send returns (see MessageTarget); nothing is posted.
enum WindowMessage : int {
    WM_APP = 32768,
    WM_APP_CONTROL_CLICK = WM_APP + 0x100,      // wParam: control id; lParam: 0 or new tick state
    WM_APP_LOAD_TREE = WM_APP + 0x300,          // wParam: folder path or file list; lParam: 0/1
    WM_APP_CLEAR_TREE = WM_APP + 0x302,         //
    WM_APP_CLEAR_LIST = WM_APP + 0x403,         //
    WM_APP_CLEAR_BODY = WM_APP + 0x501,         //
    WM_APP_CLEAR_ATTACHMENTS = WM_APP + 0x701,  //
};
