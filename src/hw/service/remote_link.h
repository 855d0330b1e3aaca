// The remote-control link of the handler mode: an automatic device handler on
// an RS-232 line starts the selected operation with one-letter commands and
// receives one-letter results.
//
// Wire protocol (the whole of it): the handler sends lines that end at CR, at
// LF or with the chunk they arrive in. "h" (either case) is answered "R";
// "s" toggles the panel between IDLE and BUSY, and each IDLE -> BUSY starts
// one run of the selected function. When that run has ended the handler gets
// "I" CR for a pass and "4" CR for anything else. Every other line is ignored.
//
// CComm owns the port with a reader and a writer thread. Replies wait in a
// queue, so none is lost to a newer one; the threads are stopped and joined
// when the port closes. RemoteControl is the panel's state, without widgets:
// lines from the reader wait in an inbox until the panel's own thread takes
// them.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "hw/service/run_series.h"
#include "platform/serial_port.h"

namespace fennick {

// Cuts received chunks into lines: a line ends at CR, at LF or at the end of
// the chunk; empty lines are dropped.
void CutSerialLines(std::string_view chunk, const std::function<void(const std::string&)>& emit);

// The command bytes a received line stands for: "R" CR for h, "S" CR for s
// (without regard to case), empty for any other line.
std::string RemoteCommandOfLine(const std::string& line);

class CComm {
public:
    CComm() = default;
    ~CComm();
    CComm(const CComm&) = delete;
    CComm& operator=(const CComm&) = delete;

    // Records the line settings of the next Open (mode 2: lines that end at
    // LF; other modes: characters as they come). Always succeeds.
    bool Configure(int baud, int parity, int mode);
    // Opens numbered port 1-4 and starts both threads; false (LastError set)
    // when the port cannot be opened or set.
    bool Open(int port, int baud, int parity);
    // Stops and joins both threads, then closes the port.
    bool Close();
    bool IsOpen() const { return open_; }
    // Queues a reply for the writer.
    void Send(std::string text);
    int LastError() const { return lastError_; }

    // Called on the reader thread with each line received.
    std::function<void(const std::string&)> OnLine;
    // Called on the writer thread with the text of a failed write.
    std::function<void(const std::string&)> OnWriteError;

private:
    void ReaderLoop();
    void WriterLoop();

    SerialPort port_;
    bool open_ = false;
    int mode_ = 1;
    int lastError_ = 0;
    std::thread reader_, writer_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::string> pending_;
    bool stop_ = false;
};

// The errno of the last failed open of the remote or meter port.
extern int SerialLastError;

class RemoteControl {
public:
    inline static constexpr int kStartRemain = 100;

    RemoteControl();
    ~RemoteControl();

    // The FUNCTION list from the current device's operation flags.
    std::vector<RunFunction> Functions;
    int Selected = 0;

    // "&Connect": port text "Com1" to "Com4" (else port 0, which fails), baud
    // text in decimal; even parity. True when the link is up.
    bool Connect(const std::string& portText, const std::string& baudText);
    void Disconnect();
    bool Connected() const { return connected_; }
    bool BusyState() const { return series_.Running(); }
    const char* Status() const { return series_.Running() ? "BUSY" : "IDLE"; }
    int Remain() const { return remain_; }
    // A REMAIN text typed by the user: digits only, else refused.
    bool SetRemainText(const std::string& text);
    // The hidden "Reset": run counters to 0.
    void ResetCounters();

    // The command bytes of one handler line (or of the panel itself).
    void Command(std::string_view bytes);
    // Takes the lines the reader has received; the panel's thread calls it.
    void ProcessInbox();
    // The 500 ms timer.
    void TimerTick();

    // Called on the reader thread when a line waits in the inbox.
    std::function<void()> OnInbox;
    // Called after anything the panel shows has changed.
    std::function<void()> OnChanged;
    // Called (any thread) with a line for the panel's log.
    std::function<void(const std::string&)> OnLog;

    CComm& Port() { return comm_; }

private:
    void Reply(const char* text);
    void Changed() {
        if (OnChanged) OnChanged();
    }

    CComm comm_;
    RunSeries series_;
    bool connected_ = false;
    int remain_ = kStartRemain;
    std::mutex inboxMutex_;
    std::vector<std::string> inbox_;
};

}  // namespace fennick
