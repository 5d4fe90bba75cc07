/*
 * Runs single operations on a report job's output device, binding that device to the job first.
 * The two queries put the job's own device back afterwards, while page setup and the four setters
 * leave the job on the device they were given. Binding null selects a procedure that answers 0, so
 * a device can be called after a bind without a test.
 */
#include "ui/report/device.h"

#include "ui/report/job.h"

namespace velto {

namespace {

// Sends one operation through `device`, then binds the job's own device again.
Result through(ReportJob& job, ReportDeviceProc device, DeviceOp op, Param argument)
{
    ReportDeviceProc own = job.device;
    RPBindDevice(job, device);
    Result answer = job.device(job, op, argument);
    // Assigned directly, not through RPBindDevice: a job that had no device gets its null back.
    job.device = own;
    return answer;
}

Result bound_send(ReportJob& job, ReportDeviceProc device, DeviceOp op, const void* argument)
{
    // Tested before the bind, so a null argument leaves the job's device as it was.
    if (!argument)
        return GEN_ERR_BAD_PARAM;
    RPBindDevice(job, device);
    return job.device(job, op, param_of(argument));
}

} // namespace

Result RPNullDevice(ReportJob&, DeviceOp, Param)
{
    return 0;
}

void RPBindDevice(ReportJob& job, ReportDeviceProc device)
{
    job.device = device ? device : RPNullDevice;
}

Result RPRunPageSetup(ReportJob& job, ReportDeviceProc device)
{
    RPBindDevice(job, device);
    return job.device(job, RPDEV_PAGE_SETUP, 0);
}

Result RPCheckOrientation(ReportJob& job, ReportDeviceProc device, int32_t landscape)
{
    return through(job, device, RPDEV_ORIENTATION, landscape);
}

Result RPValidatePrinterSetup(ReportJob& job, ReportDeviceProc device)
{
    return through(job, device, RPDEV_VALIDATE_SETUP, 0);
}

Result RPSetDeviceLine(ReportJob& job, ReportDeviceProc device, SerialLineSettings* settings)
{
    Result sent = bound_send(job, device, RPDEV_SET_LINE, settings);
    // Null settings have already failed in bound_send, so the dereference needs no test of its
    // own.
    return failed(sent) && !settings ? sent : Result{settings->result};
}

Result RPSetDevicePrinter(ReportJob& job, ReportDeviceProc device, const PrinterDefinition* definition)
{
    // The device's answer is dropped: a null definition is the one failure reported.
    Result sent = bound_send(job, device, RPDEV_SET_PRINTER, definition);
    return sent == GEN_ERR_BAD_PARAM && !definition ? sent : Result{0};
}

Result RPSetDevicePort(ReportJob& job, ReportDeviceProc device, const DevicePortRecord* port)
{
    Result sent = bound_send(job, device, RPDEV_SET_PORT, port);
    return sent == GEN_ERR_BAD_PARAM && !port ? sent : Result{0};
}

Result RPSetDevicePageSize(ReportJob& job, ReportDeviceProc device, const TextPageSize* size)
{
    Result sent = bound_send(job, device, RPDEV_SET_PAGE_SIZE, size);
    return sent == GEN_ERR_BAD_PARAM && !size ? sent : Result{0};
}

double RPGetScaleX(const ReportJob& job)
{
    // A resolution of 144 gives 2.0; dividing by 72.0 keeps the fraction, so 100 gives about 1.39.
    return job.h_resolution / 72.0;
}

double RPGetScaleY(const ReportJob& job)
{
    return job.v_resolution / 72.0;
}

} // namespace velto
