#pragma once

class CMainFrame;

// Runs the main window's close sequence when the desktop session ends or the process is asked to
// terminate (SIGTERM, SIGHUP, SIGINT), so that nothing is lost then.
void CloseOnSessionEnd(CMainFrame& mainFrame);
