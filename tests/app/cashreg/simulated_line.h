#pragma once
// The far side of a register's serial line, for the drivers' tests: a thread
// that holds the master side of a pseudo-terminal, takes in what the PC
// sends, and sends what a simulated register answers, with the faults a test
// asks for. Time is the program's clock, run by the test: waits of seconds
// cost none, and a register answers late in that same time.

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

namespace velto::cashreg::testing {

// The program's clock while a register is simulated.
class SimulatedTime
{
public:
    SimulatedTime();
    ~SimulatedTime();
    static uint64_t now();
    static void advance(uint64_t milliseconds);
};

// The register's time moving with the system's, for a program that runs in
// real time (a benchmark, a scenario) rather than in a test's own time.
class RegisterRealTime
{
public:
    RegisterRealTime();
    ~RegisterRealTime();
    RegisterRealTime(const RegisterRealTime&) = delete;
    RegisterRealTime& operator=(const RegisterRealTime&) = delete;

private:
    std::atomic<bool> running_{true};
    std::thread thread_;
};

class SimulatedLine
{
public:
    explicit SimulatedLine(std::string port);
    virtual ~SimulatedLine();
    SimulatedLine(const SimulatedLine&) = delete;
    SimulatedLine& operator=(const SimulatedLine&) = delete;

    // Faults, each for the next frames the register sends.
    void set_silent(bool silent);
    void damage_next(int frames); // a wrong check on each
    void repeat_next(int frames); // each sent twice
    void answer_late(int frames, int milliseconds);

    // Lets the register take in what was sent and answer it; time stands still meanwhile.
    void settle();
    bool wrote_since_settle();
    int slave_fd() const { return slave_; }

protected:
    // The register's side runs between these: the derived register starts and stops it.
    void start();
    void stop();

    // Called on the line's thread with the lock held.
    virtual void take(unsigned char byte) = 0;
    virtual void idle() {}
    // Something the register is about to do without being sent anything.
    virtual bool has_work() const { return false; }
    virtual void damage(std::string& frame) const;

    void send(std::string bytes, bool with_faults);
    bool nothing_outgoing() const { return outgoing_.empty(); }

    mutable std::mutex lock_;
    bool silent_ = false;

private:
    struct Outgoing
    {
        std::string bytes;
        uint64_t due = 0;
    };
    void run();

    std::string port_;
    int master_ = -1;
    int slave_ = -1;
    std::thread thread_;
    std::atomic<bool> running_{true};
    bool busy_ = false;
    bool wrote_ = false;
    int damage_ = 0, repeat_ = 0, late_count_ = 0, late_ms_ = 0;
    std::deque<Outgoing> outgoing_;
};

} // namespace velto::cashreg::testing
