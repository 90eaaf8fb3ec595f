/*
 * The default constructor delegates, so limit, decoder and one-thread pool are set in one place.
 */
#include "browsing/DecodeWorker.h"

#include "imageio/DecodeLimit.h"

DecodeWorker::DecodeWorker() : DecodeWorker(DecodeLimit::maxDecodedBytes(), ImageDecoder::decode) {}

DecodeWorker::DecodeWorker(qint64 limit, Decoder decoder)
    : m_decoder(std::move(decoder)), m_budget(limit), m_pool(1)
{
}
