#pragma once

// Codes of the application messages with which windows and workers talk. Every one is sent
// synchronously (see MessageTarget); nothing is posted.
enum WindowMessage : int {
    WM_APP = 32768,
    WM_APP_CONTROL_CLICK = WM_APP + 0x100,      // wParam: control id; lParam: 0 or new tick state
    WM_APP_PROGRESS = WM_APP + 0x200,           // wParam: percent 0..100
    WM_APP_SHOW_ERROR = WM_APP + 0x201,         // wParam: const char* message text (UTF-8)
    WM_APP_WORK_DONE = WM_APP + 0x204,          //
    WM_APP_LOAD_TREE = WM_APP + 0x300,          // wParam: folder path or file list; lParam: 0/1
    WM_APP_CLEAR_TREE = WM_APP + 0x302,         //
    WM_APP_CLEAR_LIST = WM_APP + 0x403,         //
    WM_APP_CLEAR_BODY = WM_APP + 0x501,         //
    WM_APP_ADD_PREVIEW_ITEM = WM_APP + 0x700,   // wParam: const char* text; lParam: kind
    WM_APP_CLEAR_ATTACHMENTS = WM_APP + 0x701,  //
    WM_APP_RELAYOUT = WM_APP + 0x800,           // wParam: 1 when the message has attachments
    WM_APP_FIND_FOLDER = WM_APP + 0x900,        // file search: wParam: const char* folder walked
    WM_APP_FIND_ROW = WM_APP + 0x901,           // file search: wParam: const FindHit* found file
    WM_APP_FILE_FOUND = WM_APP + 0x1100,        // drive scan: a hit was found
    WM_APP_SCAN_PROGRESS = WM_APP + 0x1101,     // drive scan: percent of the drive read
};
