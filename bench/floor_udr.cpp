// The floor of a UDR call: a module that registers every SQL function of the
// library under its entry point's name, as libtavro_udr.so does, and whose calls do
// nothing but give NULL. Declared with the same script (EXTERNAL NAME
// 'tavro_floor!name'), its cost is what the engine itself charges for a call of
// those declared shapes: message copies, clearing, the UDR engine's locking.
// Built by bench/server_mix.sh; no part of the library.
#define FB_UDR_STATUS_TYPE ::Firebird::ThrowStatusWrapper
#include <firebird/UdrCppEngine.h>

namespace {

using Firebird::IExternalContext;
using Firebird::IRoutineMetadata;
using Firebird::ThrowStatusWrapper;

class Floor : public Firebird::IExternalFunctionImpl<Floor, ThrowStatusWrapper> {
public:
    explicit Floor(unsigned null_offset) : null_offset_(null_offset) {}
    void dispose() override { delete this; }
    void getCharSet(ThrowStatusWrapper*, IExternalContext*, char*, unsigned) override {}
    void execute(ThrowStatusWrapper*, IExternalContext*, void*, void* out) override {
        *reinterpret_cast<ISC_SHORT*>(static_cast<unsigned char*>(out) + null_offset_) = -1;
    }

private:
    unsigned null_offset_;
};

class FloorFactory : public Firebird::IUdrFunctionFactoryImpl<FloorFactory, ThrowStatusWrapper> {
public:
    explicit FloorFactory(const char* name) {
        Firebird::Udr::FactoryRegistration::schedule<Firebird::IUdrFunctionFactory>(name, this,
                                                                                    &Firebird::Udr::regFunctions);
    }
    void dispose() override {}
    void setup(ThrowStatusWrapper*, IExternalContext*, IRoutineMetadata*, Firebird::IMetadataBuilder*,
               Firebird::IMetadataBuilder*) override {}
    Firebird::IExternalFunction* newItem(ThrowStatusWrapper* status, IExternalContext*,
                                         IRoutineMetadata* metadata) override {
        Firebird::IMessageMetadata* out = metadata->getOutputMetadata(status);
        const unsigned null_offset = out->getNullOffset(status, 0);
        out->release();
        return new Floor(null_offset);
    }
};

}  // namespace

FB_UDR_IMPLEMENT_ENTRY_POINT

#define TAVRO_FAMILY(id, title, builds)
#define TAVRO_FN(name, result, args, doc) static FloorFactory floor_##name(#name);
#define TAVRO_FN_BYVALUE(name, result, args, doc) static FloorFactory floor_##name(#name);
#define TAVRO_FN_BLOB(name, args, doc) static FloorFactory floor_##name(#name);
#define TAVRO_WORKER(name, doc)
#define TAVRO_PARAMS(...)
#define TAVRO_EXAMPLE(name, example)
#include "floor_rows.inc"
