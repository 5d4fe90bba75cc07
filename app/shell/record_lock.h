#pragma once
// Holds a stored record's server lock against another station for as long
// as the object lives.

#include "database/vdx.h"

namespace velto {

class RecordLock
{
public:
    RecordLock(Tag archive, int32_t id) : archive_(archive), id_(id), locked_(succeeded(VDXLock(archive, id)))
    {}
    ~RecordLock()
    {
        if (locked_)
            (void)VDXUnlock(archive_, id_);
    }
    RecordLock(const RecordLock&) = delete;
    RecordLock& operator=(const RecordLock&) = delete;
    explicit operator bool() const { return locked_; }

private:
    Tag archive_;
    int32_t id_;
    bool locked_;
};

} // namespace velto
