// The sockets attached to each tmux session, so that each of them can be told how many there are,
// and which of them tmux takes the window's size from ("window-size latest": the client attached,
// typed into or resized last).
export function createAttachments() {
  const bySession = new Map(); // tmux session id -> Set of members
  const latest = new Map(); // tmux session id -> member

  function members(id) {
    return [...(bySession.get(id) || [])];
  }

  return {
    add(id, member) {
      if (!bySession.has(id)) bySession.set(id, new Set());
      bySession.get(id).add(member);
      latest.set(id, member);
      return members(id);
    },
    remove(id, member) {
      const set = bySession.get(id);
      if (!set) return [];
      set.delete(member);
      if (latest.get(id) === member) latest.delete(id);
      if (set.size === 0) bySession.delete(id);
      return members(id);
    },
    // Records `member` as the one the window follows; true when it was not.
    makeLatest(id, member) {
      if (latest.get(id) === member) return false;
      latest.set(id, member);
      return true;
    },
  };
}
