#include "output/json_output.h"

namespace lorvane {

MaybeError convert_data_to_json(Session&) {
  return make_error("convert-data-to-JSON is not available yet");
}
MaybeError send_json_to_nosql(Session&) { return make_error("send-json-to-nosql is not available yet"); }

}  // namespace lorvane
