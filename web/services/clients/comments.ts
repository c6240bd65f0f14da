// Review comments on commits and diff lines, through apiFetch.
import { apiFetch, jsonBody, query } from '../api';

export type CommentLineType = 'addition' | 'deletion' | 'context';
export type CommentTargetType = 'commit' | 'file';

// The comment as the service returns it; the code module owns its full shape.
export type ServiceComment = Record<string, unknown> & { id: string; body: string };

export interface FileCommentFields {
  path: string;
  commit?: string;
  lineNumber: number;
  lineType: CommentLineType;
  contextLines?: string[];
  body: string;
  parentId?: string;
}

const base = (projectId: string) => `/git/${projectId}/comments`;

export const commentsApi = {
  getCommitComments(projectId: string, hash: string) {
    return apiFetch<{ comments: ServiceComment[] }>(`${base(projectId)}/commit/${hash}`);
  },
  addCommitComment(projectId: string, hash: string, body: string, parentId?: string) {
    return apiFetch<{ comment: ServiceComment }>(`${base(projectId)}/commit/${hash}`, jsonBody('POST', { body, parentId }));
  },
  getFileComments(projectId: string, path: string, commit?: string) {
    return apiFetch<{ comments: ServiceComment[] }>(`${base(projectId)}/file${query({ path, commit })}`);
  },
  addFileComment(projectId: string, fields: FileCommentFields) {
    const { path, commit, lineNumber, lineType, contextLines, body, parentId } = fields;
    return apiFetch<{ comment: ServiceComment }>(
      `${base(projectId)}/file`,
      jsonBody('POST', { path, commit, lineNumber, lineType, contextLines, body, parentId }),
    );
  },
  updateComment(projectId: string, id: string, body: string, type: CommentTargetType, target: string, commit?: string) {
    return apiFetch<{ comment: ServiceComment }>(`${base(projectId)}/${id}`, jsonBody('PUT', { body, type, target, commit }));
  },
  deleteComment(projectId: string, id: string, type: CommentTargetType, target: string, commit?: string) {
    return apiFetch(`${base(projectId)}/${id}${query({ type, target, commit })}`, { method: 'DELETE' });
  },
};
