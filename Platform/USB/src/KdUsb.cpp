/*
 * Finds USB devices by vendor and product id and moves bulk data to and from them through libusb.
 * Enumeration wraps each libusb match in a device object holding its own reference, then appends
 * what the additional transports list. A device must be opened before it can transfer: opening
 * chooses the interface and the two bulk endpoints that reads, writes and halt clearing then use.
 * The libusb devices come from one process-wide context, and libusb error codes are turned into
 * transport statuses on the way out.
 */
#include "kd/usb/KdUsb.h"

#include <libusb.h>

#include <mutex>
#include <utility>

namespace kd::usb {

namespace {

// One libusb context for the process, made on first use and kept.
libusb_context* sharedContext() {
    static std::once_flag once;
    static libusb_context* context = nullptr;
    // Threads arriving during the first call wait for it. A failed init also uses up the flag, so
    // it is not retried and enumerate goes on without libusb devices.
    std::call_once(once, [] {
        if (libusb_init(&context) != LIBUSB_SUCCESS) context = nullptr;
    });
    return context;
}

class LibusbDevice : public IUsbDevice {
public:
    // The extra reference keeps the device alive after enumerate frees the list it came from.
    LibusbDevice(libusb_device* device, uint16_t vendorId, uint16_t productId, uint32_t locationId)
        : m_device(libusb_ref_device(device)), m_vendorId(vendorId), m_productId(productId),
          m_locationId(locationId) {}
    ~LibusbDevice() override {
        // The handle has to go before the reference to the device it was opened on.
        close();
        libusb_unref_device(m_device);
    }

    uint16_t vendorId() const override { return m_vendorId; }
    uint16_t productId() const override { return m_productId; }
    uint32_t locationId() const override { return m_locationId; }

    // Opening an open device succeeds and changes nothing. Every failure after libusb_open closes
    // the local handle and leaves m_handle null, so the device still counts as closed.
    Status open() override {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_handle) return Status::Success;
        libusb_device_handle* handle = nullptr;
        int rc = libusb_open(m_device, &handle);
        if (rc != LIBUSB_SUCCESS) return StatusFromLibusb(rc);
        // Must come before the claim, which is when libusb detaches a kernel driver. The result is
        // not checked: where detaching is unsupported, the claim itself decides.
        libusb_set_auto_detach_kernel_driver(handle, 1);
        // The first interface, alternate setting 0, and its first bulk endpoints each way.
        libusb_config_descriptor* config = nullptr;
        rc = libusb_get_active_config_descriptor(m_device, &config);
        if (rc != LIBUSB_SUCCESS) {
            libusb_close(handle);
            return StatusFromLibusb(rc);
        }
        // -1 and 0 mean "not found". Address 0 is free for that because endpoint 0 is the control
        // endpoint, never a bulk one.
        int number = -1;
        uint8_t in = 0, out = 0;
        if (config->bNumInterfaces > 0 && config->interface[0].num_altsetting > 0) {
            const libusb_interface_descriptor& alt = config->interface[0].altsetting[0];
            number = alt.bInterfaceNumber;
            for (int e = 0; e < alt.bNumEndpoints; ++e) {
                const libusb_endpoint_descriptor& ep = alt.endpoint[e];
                if ((ep.bmAttributes & LIBUSB_TRANSFER_TYPE_MASK) != LIBUSB_TRANSFER_TYPE_BULK) continue;
                // The top bit of the address is the direction: 0x81 is an IN endpoint, 0x02 an OUT
                // endpoint.
                if ((ep.bEndpointAddress & LIBUSB_ENDPOINT_DIR_MASK) == LIBUSB_ENDPOINT_IN) {
                    if (!in) in = ep.bEndpointAddress;
                } else if (!out) {
                    out = ep.bEndpointAddress;
                }
            }
        }
        // The number and addresses have been copied out, so the descriptor can go before the
        // checks, and no return below has to free it.
        libusb_free_config_descriptor(config);
        if (number < 0 || !in || !out) {
            libusb_close(handle);
            return Status::NotFound;
        }
        rc = libusb_claim_interface(handle, number);
        if (rc != LIBUSB_SUCCESS) {
            libusb_close(handle);
            return StatusFromLibusb(rc);
        }
        // The members are set only now that the claim has succeeded, so a non-null handle comes
        // with a claimed interface and both endpoints.
        m_handle = handle;
        m_interface = number;
        m_in = in;
        m_out = out;
        return Status::Success;
    }

    void close() override {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_handle) return;
        libusb_release_interface(m_handle, m_interface);
        libusb_close(m_handle);
        m_handle = nullptr;
    }

    // libusb has one time-out per transfer: the completion time-out bounds the whole transfer.
    Status bulkRead(void* buffer, uint32_t* length, uint32_t, uint32_t completionTimeoutMs) override {
        if (!length) return Status::InvalidParam;
        // `length` carries the buffer size in and the byte count out; it is zeroed first so that a
        // closed device reports no data.
        const uint32_t wanted = *length;
        *length = 0;
        if (!m_handle) return Status::NoDevice;
        int transferred = 0;
        // A transfer that times out may have moved part of the data: with 512 wanted and 100
        // received, the caller gets Timeout and a length of 100.
        int rc = libusb_bulk_transfer(m_handle, m_in, static_cast<unsigned char*>(buffer), int(wanted),
                                      &transferred, completionTimeoutMs);
        *length = uint32_t(transferred > 0 ? transferred : 0);
        return StatusFromLibusb(rc);
    }

    Status bulkWrite(const void* buffer, uint32_t length, uint32_t, uint32_t completionTimeoutMs) override {
        if (!m_handle) return Status::NoDevice;
        int transferred = 0;
        // libusb uses one non-const buffer type for both directions; an OUT transfer only reads
        // from it.
        int rc = libusb_bulk_transfer(m_handle, m_out,
                                      const_cast<unsigned char*>(static_cast<const unsigned char*>(buffer)),
                                      int(length), &transferred, completionTimeoutMs);
        // A short write that libusb calls a success becomes IoError, as this call has no way to
        // return the count.
        if (rc == LIBUSB_SUCCESS && uint32_t(transferred) != length) return Status::IoError;
        return StatusFromLibusb(rc);
    }

    Status clearHalt(Endpoint endpoint) override {
        if (!m_handle) return Status::NoDevice;
        return StatusFromLibusb(libusb_clear_halt(m_handle, endpoint == Endpoint::BulkIn ? m_in : m_out));
    }

private:
    libusb_device* m_device;
    uint16_t m_vendorId, m_productId;
    uint32_t m_locationId;
    // Held by open and close: of two threads opening at once, the second finds the handle set and
    // returns Success.
    std::mutex m_mutex;
    libusb_device_handle* m_handle = nullptr;
    int m_interface = 0;
    uint8_t m_in = 0, m_out = 0;
};

class SystemTransport : public IUsbTransport {
public:
    explicit SystemTransport(std::vector<std::shared_ptr<IUsbTransport>> alsoListed)
        : m_alsoListed(std::move(alsoListed)) {}

    std::vector<std::shared_ptr<IUsbDevice>> enumerate(uint16_t vendorId, uint16_t productId) override {
        std::vector<std::shared_ptr<IUsbDevice>> list;
        if (libusb_context* context = sharedContext()) {
            libusb_device** devices = nullptr;
            // On failure the count is negative, so the loop is skipped and there is no list to
            // free.
            ssize_t count = libusb_get_device_list(context, &devices);
            for (ssize_t i = 0; i < count; ++i) {
                libusb_device_descriptor d {};
                if (libusb_get_device_descriptor(devices[i], &d) != LIBUSB_SUCCESS) continue;
                if (d.idVendor != vendorId || d.idProduct != productId) continue;
                uint8_t ports[7] = {};
                // A negative result counts as no ports, which leaves a location id with the bus
                // byte alone.
                int n = libusb_get_port_numbers(devices[i], ports, sizeof ports);
                list.push_back(std::make_shared<LibusbDevice>(
                    devices[i], d.idVendor, d.idProduct,
                    LocationIdFromPorts(libusb_get_bus_number(devices[i]), ports, n < 0 ? 0 : n)));
            }
            // The 1 drops the list's reference to each device; the matches live on through their
            // own.
            if (count >= 0) libusb_free_device_list(devices, 1);
        }
        for (const auto& other : m_alsoListed)
            if (other)
                for (auto& device : other->enumerate(vendorId, productId)) list.push_back(std::move(device));
        return list;
    }

private:
    const std::vector<std::shared_ptr<IUsbTransport>> m_alsoListed;
};

}  // namespace

std::shared_ptr<IUsbTransport> CreateSystemTransport(std::vector<std::shared_ptr<IUsbTransport>> alsoListed) {
    return std::make_shared<SystemTransport>(std::move(alsoListed));
}

Status StatusFromLibusb(int code) {
    switch (code) {
    case LIBUSB_SUCCESS: return Status::Success;
    case LIBUSB_ERROR_IO: return Status::IoError;
    case LIBUSB_ERROR_INVALID_PARAM: return Status::InvalidParam;
    case LIBUSB_ERROR_ACCESS: return Status::Access;
    case LIBUSB_ERROR_NO_DEVICE: return Status::NoDevice;
    case LIBUSB_ERROR_NOT_FOUND: return Status::NotFound;
    case LIBUSB_ERROR_BUSY: return Status::Busy;
    case LIBUSB_ERROR_TIMEOUT: return Status::Timeout;
    case LIBUSB_ERROR_OVERFLOW: return Status::Overflow;
    case LIBUSB_ERROR_PIPE: return Status::PipeStalled;
    case LIBUSB_ERROR_NO_MEM: return Status::NoMemory;
    // Takes the codes without a case of their own, such as LIBUSB_ERROR_INTERRUPTED.
    default: return Status::Other;
    }
}

uint32_t LocationIdFromPorts(uint8_t bus, const uint8_t* ports, int count) {
    uint32_t location = uint32_t(bus) << 24;
    // The mask keeps a large port number out of its neighbour's nibble: bus 2 with ports 1 and 18
    // gives 0x02120000, as 18 & 15 is 2.
    for (int i = 0; i < count && i < 6 && ports; ++i) location |= uint32_t(ports[i] & 0x0F) << (20 - 4 * i);
    return location;
}

}  // namespace kd::usb
