/*
 * Carries a ready session's bytes over numbered blocks on each channel. Writes become blocks in
 * LL_Pending, are admitted into LL_ToSend, then sent and parked in LL_Sent until an
 * acknowledgement removes them or a requeue moves them back. Received blocks go into LL_Recv by
 * index, and their indexes collect in an ack list that is sent in batches. One receive thread and
 * one send thread per session run one of two schemes, chosen by nDRWAlgoRemoted. Algorithm 1 sends
 * on an interval that shrinks to the measured round trip; the origin scheme sends every 40 ms and
 * resizes its window by ratios. EndSession records the cause in one of the session's closed flags,
 * sets stop and wakes the readers.
 */
#include "p2p/reliable_channel.h"

#include <array>
#include <cstring>
#include <new>
#include <system_error>

#include "p2p/net_utils.h"
#include "p2p/pppp_proto.h"

namespace norvale::p2p {
namespace {

// Marks a resent block, so TakeAck takes no timing sample from it. A stamp of 0 means never sent,
// which is why a first-send tick of 0 is stored as 1.
constexpr uint32_t kResentStamp = 0xFFFFFFFFu;
// ReceiveBlock sends the ack list at once when it holds more than this many entries, 16 for
// algorithm 1 and 78 for the origin scheme. Otherwise the list goes out with the next send step.
constexpr uint16_t kAckThresholdAlgo1 = 16;
constexpr uint16_t kAckThresholdOrigin = 78;

// One per receive thread. idle counts passes without a datagram and drives keep-alives;
// unanswered_alive counts alives sent since the peer was last heard.
struct RecvState {
  uint16_t idle = 0;
  int unanswered_alive = 0;
  int32_t last_idle_s = 0;
};

void EndSession(Session& s, std::atomic<uint8_t>& reason) {
  reason = 1;
  s.stop = 1;
  WakeReaders(s);
}

void SendAcks(Session& s, int c) {
  Channel& ch = s.ch[c];
  // The whole list goes out in one ack datagram and is then emptied.
  if (ch.ack_count == 0) return;
  PPPP_DRWAck_Send(s.skt, &s.RemoteAddr, static_cast<uint8_t>(c), ch.acks, ch.ack_count);
  ch.ack_count = 0;
}

// Numbers the bytes of the write block as one block.
void NumberWriteBlock(Session& s, int c) {
  Channel& ch = s.ch[c];
  // Bytes gathered in write_block become one numbered block; a numbering failure ends the session
  // with closed_memory.
  if (ch.write_fill == 0) return;
  if (PPPP_Write_Block(s, c, ch.write_block, ch.write_fill) < 0) {
    EndSession(s, s.closed_memory);
    return;
  }
  ch.write_fill = 0;
}

void Admit(Channel& ch, uint32_t limit) {
  // Moves blocks from LL_Pending in order until ToSend and Sent together hold limit blocks, 256
  // for the origin scheme and 128 for algorithm 1.
  while (ch.LL_ToSend.count() + ch.LL_Sent.count() < limit && !ch.LL_Pending.empty()) {
    ch.LL_ToSend.MoveHeadFrom(ch.LL_Pending);
  }
}

void SendHeadOfToSend(Session& s, int c, bool stamp) {
  Channel& ch = s.ch[c];
  Block& b = ch.LL_ToSend.head();
  // When stamping, the first send records the tick and any later send marks the block as resent.
  // The origin scheme sends without stamping.
  if (stamp) {
    if (b.stamp == 0) {
      const uint32_t now = getTickCount();
      b.stamp = now == 0 ? 1 : now;
    } else {
      b.stamp = kResentStamp;
    }
  }
  PPPP_DRW_Send(s.skt, &s.RemoteAddr, static_cast<uint8_t>(c), static_cast<uint16_t>(b.index), b.data.get(),
                static_cast<uint16_t>(b.size));
  // The block waits in LL_Sent until an ack removes it or a requeue moves it back.
  ch.LL_Sent.MoveHeadFrom(ch.LL_ToSend);
}

void OriginSendCycle(Session& s) {
  for (int c = 0; c < kChannels; ++c) {
    Channel& ch = s.ch[c];
    bool sent_any = false;
    uint32_t last_sent = 0;
    NumberWriteBlock(s, c);
    Admit(ch, 256);
    while (!ch.LL_ToSend.empty()) {
      const uint32_t i = ch.LL_ToSend.head().index;
      // Sending stops at the first gap in index order within one cycle: for example, after 10 and
      // 11, a head of 13 waits.
      const bool gap_in_cycle = sent_any && last_sent + 1 != i;
      if (!ch.LL_Sent.empty()) {
        const uint32_t head = ch.LL_Sent.head().index;
        // Forward distance, modulo 65536, from the oldest unacknowledged block.
        const uint32_t forward = (i - head) & 0xFFFF;
        if (IndexCompare(static_cast<uint16_t>(i), static_cast<uint16_t>(head)) == 1 &&
            forward > ch.SlidWindowSize + 10u && gap_in_cycle) {
          // When the gap also runs more than window+10 ahead, the window shrinks to 80%, for
          // example from 110 to 88.
          ch.SlidWindowSize = static_cast<uint16_t>(ch.SlidWindowSize * 8 / 10);
          break;
        }
      }
      if (gap_in_cycle) break;
      SendHeadOfToSend(s, c, false);
      sent_any = true;
      last_sent = i;
      // After a send, at most window+10 blocks sit in LL_Sent.
      if (ch.LL_Sent.count() > ch.SlidWindowSize + 10u) break;
    }
    SendAcks(s, c);
  }
}

void ReceiveBlock(Session& s, const uint8_t* payload, uint16_t len, uint16_t threshold, RecvState& st) {
  st.idle = 0;
  st.unanswered_alive = 0;
  uint8_t c = 0;
  uint16_t index = 0;
  // A DRW datagram starts with a 4-byte header that holds the channel and the index. A channel
  // above 3 ends the session.
  if (len < 4 || PPPP_DRW_Read_Header(payload, &c, &index) != 0) return;
  if (c > 3) {
    EndSession(s, s.closed_remote);
    return;
  }
  if (len <= 4) return;
  const uint32_t n = len - 4u;
  if (n > kBlockSize) return;  // larger than any block a reader can take
  Channel& ch = s.ch[c];
  // Past this backlog, only the block next_read waits for, or an older one, is still taken.
  if (ch.LL_Recv.total_size() > kRecvBacklogBytes && IndexCompare(index, ch.next_read) > 0) return;
  // A full ack list drops the block unacknowledged, so the peer has to send it again.
  if (ch.ack_count >= kAckListSize) return;
  // A block before next_read was already read: it is acknowledged again but not stored.
  if (IndexCompare(ch.next_read, index) <= 0) {
    // Acknowledge only what is kept: a block the list refuses must come again.
    std::unique_ptr<Block> block = sll_element_Allocate(index, n);
    if (!block) {
      EndSession(s, s.closed_memory);
      return;
    }
    std::memcpy(block->data.get(), payload + 4, n);
    int put;
    try {
      put = ch.LL_Recv.Put(std::move(block));
    } catch (const std::bad_alloc&) {
      EndSession(s, s.closed_memory);
      return;
    }
    if (put < 0) return;
    // Readers are woken only when the stored block is the one next_read wants.
    if (put > 0 && index == ch.next_read) ch.readable.notify_all();
  }
  ch.acks[ch.ack_count++] = index;
  // For example, algorithm 1 flushes when it collects the 17th ack.
  if (ch.ack_count > threshold) SendAcks(s, c);
}

void TakeAck(Session& s, const uint8_t* payload, uint16_t len, bool algo1, RecvState& st) {
  st.idle = 0;
  st.unanswered_alive = 0;
  uint8_t c = 0;
  uint16_t k = 0;
  // The header holds the channel and the ack count k; the k indexes follow as 2-byte big-endian
  // values.
  if (len < 4 || PPPP_DRWAck_Read_Header(payload, &c, &k) != 0) return;
  if (c > 3 || k >= kAckListSize) {
    EndSession(s, s.closed_remote);
    return;
  }
  // For example, k = 3 needs at least 10 bytes.
  if (len < 4u + 2u * k) return;  // never read past the datagram
  Channel& ch = s.ch[c];
  // Origin scheme: when one datagram acks more than 70% of window+10, the window grows by 20% plus
  // one, up to kMaxWindow. For example, W = 50 needs k > 42 and becomes 61.
  if (!algo1 && k > 0.7 * (ch.SlidWindowSize + 10)) {
    const uint32_t grown = static_cast<uint32_t>(ch.SlidWindowSize * 1.2) + 1;
    ch.SlidWindowSize = static_cast<uint16_t>(grown > kMaxWindow ? kMaxWindow : grown);
  }
  for (uint16_t j = 0; j < k; ++j) {
    const uint16_t i = static_cast<uint16_t>((payload[4 + 2 * j] << 8) | payload[5 + 2 * j]);
    // The index is removed from both lists, because a requeue may have moved it back to LL_ToSend.
    std::unique_ptr<Block> sent = ch.LL_Sent.RemoveByIndex(i);
    std::unique_ptr<Block> queued = ch.LL_ToSend.RemoveByIndex(i);
    if (algo1 && sent && sent->stamp != kResentStamp && sent->stamp != 0) {
      // Only blocks sent once give a sample. A shorter sample lowers the interval, never below 1
      // ms, and a longer one never raises it.
      const uint32_t sample = getTickCount() + 1 - sent->stamp;
      if (sample < static_cast<uint32_t>(s.nSendInterval_ms)) {
        s.nSendInterval_ms = static_cast<int32_t>(sample < 1 ? 1 : sample);
      }
    }
    // Every block still in LL_Sent at or before the acked index goes back to LL_ToSend for
    // resending. Algorithm 1 also shrinks the window by one for each block moved.
    while (!ch.LL_Sent.empty() && IndexCompare(i, static_cast<uint16_t>(ch.LL_Sent.head().index)) >= 0) {
      ch.LL_ToSend.MoveHeadFrom(ch.LL_Sent);
      if (algo1 && ch.SlidWindowSize > 0) ch.SlidWindowSize--;
    }
  }
}

bool FromPeer(const Session& s, const sockaddr_in& from) { return AddrIsTheSame(&from, &s.RemoteAddr) == 0; }

void SendAlive(Session& s, RecvState& st, int limit) {
  PPPP_Proto_Send_Alive(s.skt, &s.RemoteAddr);
  // The alive that takes the count past limit ends the session with closed_timeout.
  if (++st.unanswered_alive > limit) EndSession(s, s.closed_timeout);
}

// One datagram from the peer in an open session. The two block schemes differ
// only in the acknowledgement threshold, in how acks are taken, and in that
// the original scheme requeues up to two sent blocks a channel on each alive.
void TakeDatagram(Session& s, uint8_t type, const uint8_t* payload, uint16_t len, bool algo1, RecvState& st) {
  switch (type) {
    case MSG_P2P_RDY:
      // Only a session with bCorD 0 answers a late ready packet, and it answers with an alive.
      if (s.bCorD == 0) PPPP_Proto_Send_Alive(s.skt, &s.RemoteAddr);
      break;
    case MSG_DRW:
      ReceiveBlock(s, payload, len, algo1 ? kAckThresholdAlgo1 : kAckThresholdOrigin, st);
      break;
    case MSG_DRW_ACK:
      TakeAck(s, payload, len, algo1, st);
      break;
    case MSG_ALIVE:
      st.unanswered_alive = 0;
      PPPP_Proto_Send_AliveAck(s.skt, &s.RemoteAddr);
      if (!algo1) {
        for (Channel& ch : s.ch) {
          for (int k = 0; k < 2 && !ch.LL_Sent.empty(); ++k) ch.LL_ToSend.MoveHeadFrom(ch.LL_Sent);
        }
      }
      break;
    case MSG_ALIVE_ACK:
      st.unanswered_alive = 0;
      break;
    case MSG_CLOSE:
      EndSession(s, s.closed_remote);
      break;
    default:
      break;
  }
}

void RecvAlgo1(Session& s) {
  RecvState st;
  st.last_idle_s = NowSeconds();
  std::array<uint8_t, 1600> payload{};
  while (s.stop.load() == 0) {
    sockaddr_in from{};
    uint8_t type = 0;
    uint16_t len = 0;
    const int rc = PPPP_Proto_Recv_ALL(s.skt, &from, 5, &type, &len, payload.data(), payload.size());
    // The lock covers each whole step after a wait. Datagrams from any other address are dropped
    // before any work.
    std::lock_guard lock(TheLock);
    // Session datagrams count only from the peer: a stranger can neither
    // move the session nor close it.
    if (rc == 0 && !FromPeer(s, from)) continue;
    // The receive thread also runs a send step once nSendInterval_ms has passed since the last
    // step of either thread.
    if (getTickCount() - s.last_send_tick >= static_cast<uint32_t>(s.nSendInterval_ms)) sendingDRW(s);
    if (rc == 0) TakeDatagram(s, type, payload.data(), len, true, st);
    const int32_t now_s = NowSeconds();
    // An idle pass happens on rc -1 or -2, or when more than a second has passed since the last
    // one. Except on -2, each channel's oldest sent block is requeued.
    if (rc == -1 || rc == -2 || now_s - st.last_idle_s > 1) {
      if (rc != -2) {
        for (Channel& ch : s.ch) {
          if (!ch.LL_Sent.empty()) ch.LL_ToSend.MoveHeadFrom(ch.LL_Sent);
        }
      }
      // Alives go out on idle passes 199, 399 and so on; the seventh unanswered one ends the
      // session.
      if (st.idle % 200 == 199) SendAlive(s, st, 6);
      st.idle++;
      st.last_idle_s = now_s;
    }
  }
}

void RecvOrigin(Session& s) {
  RecvState st;
  std::array<uint8_t, 1600> payload{};
  while (s.stop.load() == 0) {
    sockaddr_in from{};
    uint8_t type = 0;
    uint16_t len = 0;
    const int rc = PPPP_Proto_Recv_ALL(s.skt, &from, 40, &type, &len, payload.data(), payload.size());
    std::lock_guard lock(TheLock);
    if (rc == 0 && !FromPeer(s, from)) continue;
    if (rc == 0) TakeDatagram(s, type, payload.data(), len, false, st);
    if (rc == -1 || rc == -2) {
      // Alives go out on idle passes 0, 50, 100 and so on; the fourth unanswered one ends the
      // session.
      if (st.idle % 50 == 0) SendAlive(s, st, 3);
      st.idle++;
    }
  }
}

void PPPP_thread_recv_DRW(Session* s) {
  // nDRWAlgoRemoted 0 picks the origin scheme and any other value picks algorithm 1; the send
  // thread decides the same way.
  if (s->nDRWAlgoRemoted == 0) {
    RecvOrigin(*s);
  } else {
    RecvAlgo1(*s);
  }
}

void PPPP_thread_send_DRW(Session* s) {
  if (s->nDRWAlgoRemoted == 0) {
    while (s->stop.load() == 0) {
      // The thread sleeps unlocked, then runs one cycle under TheLock.
      mSecSleep(40);
      std::lock_guard lock(TheLock);
      OriginSendCycle(*s);
    }
    return;
  }
  int32_t interval_ms;
  {
    std::lock_guard lock(TheLock);
    // Algorithm 1 starts at 8 ms with a full window. The interval is re-read after each step, so
    // TakeAck's samples shorten the sleep.
    s->nSendInterval_ms = 8;
    for (Channel& ch : s->ch) ch.SlidWindowSize = kMaxWindow;
    interval_ms = s->nSendInterval_ms;
  }
  while (s->stop.load() == 0) {
    mSecSleep(static_cast<uint32_t>(interval_ms));
    std::lock_guard lock(TheLock);
    sendingDRW(*s);
    interval_ms = s->nSendInterval_ms;
  }
}

}  // namespace

int PPPP_Write_Block(Session& s, int channel, const uint8_t* data, uint16_t size) {
  Channel& ch = s.ch[channel];
  // next_write advances only after the block is queued, so a failure leaves no gap in the
  // numbering.
  std::unique_ptr<Block> block = sll_element_Allocate(ch.next_write, size);
  if (!block) return -1;
  std::memcpy(block->data.get(), data, size);
  try {
    if (ch.LL_Pending.Put(std::move(block)) != 1) return -1;
  } catch (const std::bad_alloc&) {
    return -1;
  }
  ch.next_write++;
  return size;
}

void sendingDRW(Session& s) {
  for (int c = 0; c < kChannels; ++c) {
    Channel& ch = s.ch[c];
    // Each step grows the window by one, up to kMaxWindow, while TakeAck shrinks it for each block
    // it requeues.
    if (ch.SlidWindowSize < kMaxWindow) ch.SlidWindowSize++;
    NumberWriteBlock(s, c);
    Admit(ch, 128);
    const uint32_t limit = ch.SlidWindowSize + 10u;
    while (!ch.LL_ToSend.empty()) {
      if (!ch.LL_Sent.empty()) {
        const auto i = static_cast<uint16_t>(ch.LL_ToSend.head().index);
        const auto head = static_cast<uint16_t>(ch.LL_Sent.head().index);
        const auto tail = static_cast<uint16_t>(ch.LL_Sent.tail().index);
        // The head waits when its distance to either end of LL_Sent, or the span of LL_Sent
        // itself, exceeds window+10.
        if (IndexDistance(i, head) > limit || IndexDistance(i, tail) > limit ||
            IndexDistance(head, tail) > limit) {
          break;
        }
      }
      SendHeadOfToSend(s, c, true);
    }
    SendAcks(s, c);
  }
  // Read by the receive thread's interval check.
  s.last_send_tick = getTickCount();
}

bool StartChannelThreads(Session& s) {
  try {
    // If the send thread cannot start, stop makes the receive thread that already started end at
    // its next cycle.
    s.thread_recv_drw = std::thread(PPPP_thread_recv_DRW, &s);
    s.thread_send_drw = std::thread(PPPP_thread_send_DRW, &s);
  } catch (const std::system_error&) {
    s.stop = 1;
    return false;
  }
  return true;
}

}  // namespace norvale::p2p
